#pragma once
// Code modules → the type map that EventSystem::Add takes.

#include <initializer_list>
#include <span>

#include "kernel/EventSystem.h"
#include "platform/rt/Module.h"

namespace VornGame::Loader {

class AssemblyHelper {
public:
    // Every type of the modules, in the order given and then each module's
    // order, under its full name; a later type of the same name replaces the
    // earlier one. A null module is skipped.
    static EventSystem::TypeMap GetAssemblyTypes(std::span<const vorn::rt::Module* const> modules);
    static EventSystem::TypeMap GetAssemblyTypes(std::initializer_list<const vorn::rt::Module*> modules) {
        return GetAssemblyTypes(std::span<const vorn::rt::Module* const>(modules.begin(), modules.size()));
    }
};

}  // namespace VornGame::Loader
