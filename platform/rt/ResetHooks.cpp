#include "platform/rt/ResetHooks.h"

#include <vector>

namespace vorn::rt {
namespace {

// Never freed: hooks register during static initialisation, in any library.
std::vector<std::function<void()>>& Hooks() {
    static auto* hooks = new std::vector<std::function<void()>>();
    return *hooks;
}

}  // namespace

void AddResetHook(std::function<void()> hook) { Hooks().push_back(std::move(hook)); }

void RunResetHooks() {
    // By index: the list can grow while it runs.
    auto& hooks = Hooks();
    for (std::size_t i = hooks.size(); i-- > 0;) {
        auto hook = hooks[i];
        hook();
    }
}

}  // namespace vorn::rt
