/*
 * Flattens the types of several modules into one map keyed by full name.
 */
#include "boot/AssemblyHelper.h"

namespace VornGame::Loader {

EventSystem::TypeMap AssemblyHelper::GetAssemblyTypes(std::span<const vorn::rt::Module* const> modules) {
    EventSystem::TypeMap types;
    for (const vorn::rt::Module* module : modules) {
        if (module == nullptr) continue;
        for (const vorn::rt::Type* type : module->Types()) {
            // Assigning through the iterator replaces the type but leaves the entry at its first
            // position.
            if (auto it = types.find(type->FullName()); it != types.end())
                it.value() = type;
            else
                types.emplace(type->FullName(), type);
        }
    }
    return types;
}

}  // namespace VornGame::Loader
