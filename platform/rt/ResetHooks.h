#pragma once
// Process-wide state of any layer (singleton tables, static registries) goes back to its start when the
// engine is reset (tests). The list lives here, at the bottom, so every layer can register.

#include <functional>

namespace vorn::rt {

void AddResetHook(std::function<void()> hook);
// Newest first: higher layers register later (link order), so they go first. A hook may register another.
void RunResetHooks();

// Registers a reset hook during static initialisation of a library or module.
struct ResetHook {
    explicit ResetHook(std::function<void()> hook) { AddResetHook(std::move(hook)); }
};

}  // namespace vorn::rt
