/*
 * Holds the non-template parts of the singleton types: the two throws and the hook registration.
 */
#include "services/SingletonRef.h"

namespace VornGame::Core::detail {

void ThrowNoInstance(const vorn::rt::Type* type) {
    throw vorn::NullReferenceException("There is no " + type->Name() + " instance.");
}

// The slot's count keeps a destroyed object in memory, so its type and name can still be read
// here.
void ThrowDestroyedInstance(const vorn::engine::Object& object) {
    throw vorn::MissingReferenceException("The " + object.GetType()->Name() + " instance '" + object.Name() +
                                          "' has been destroyed but is still being accessed.");
}

void RegisterSlotReset(bool& registered, std::function<void()> reset) {
    registered = true;
    vorn::engine::Engine::AddResetHook(std::move(reset));
}

}  // namespace VornGame::Core::detail
