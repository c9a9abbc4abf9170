/*
 * Keeps one optional progress value for scene loads to ask for; empty means no hold.
 */
#include "platform/engine/SceneLoadHold.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"

namespace vorn::engine {
namespace {

std::optional<float>& H() {
    static std::optional<float> held;
    return held;
}

const ResetHook kReset([] { H().reset(); });

}  // namespace

// std::clamp would return NaN unchanged; 2.0 becomes 0.9 and -1 becomes 0.
void SceneLoadHold::Hold(float progress) { H() = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 0.9f); }

void SceneLoadHold::Release() { H().reset(); }

std::optional<float> SceneLoadHold::Held() { return H(); }

}  // namespace vorn::engine
