#pragma once
// Holds asynchronous scene loads (tests): while a hold is set, every load in
// progress reports the held progress (at most 0.9, and never less than it
// already reported) and does not activate, even when activation is allowed.
// Releasing lets loads go on as usual from the next frame. Engine::Reset
// releases the hold.

#include <optional>

namespace vorn::engine {

class SceneLoadHold {
public:
    // NaN or a negative value counts as 0.
    static void Hold(float progress);
    static void Release();
    // The held progress, or nothing.
    static std::optional<float> Held();
};

}  // namespace vorn::engine
