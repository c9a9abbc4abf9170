#pragma once
// Tweens of engine transforms and of anything with an alpha. Each factory
// returns a started property tween (game time, auto-kill, the default ease)
// whose target is the object it animates, so Kill and Rewind by that object
// reach it and its destruction kills it.

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Transform.h"
#include "platform/tween/PathCurve.h"
#include "platform/tween/Tween.h"

namespace vorn::tween {

// World position, local position, local scale, world and local rotation
// (Euler angles in degrees, turned the shortest way).
Ref<PropertyTween> Move(engine::Transform& target, glm::vec3 to, float duration);
Ref<PropertyTween> LocalMove(engine::Transform& target, glm::vec3 to, float duration);
Ref<PropertyTween> Scale(engine::Transform& target, glm::vec3 to, float duration);
Ref<PropertyTween> Scale(engine::Transform& target, float to, float duration);
Ref<PropertyTween> Rotate(engine::Transform& target, glm::vec3 eulerDegrees, float duration);
Ref<PropertyTween> LocalRotate(engine::Transform& target, glm::vec3 eulerDegrees, float duration);

// Moves by `by` as it goes: each step adds only its own change, so blendable
// moves of one transform (and whatever else moves it) add up. Rewinding takes
// back what the tween added.
Ref<PropertyTween> BlendableMoveBy(engine::Transform& target, glm::vec3 by, float duration);
Ref<PropertyTween> BlendableLocalMoveBy(engine::Transform& target, glm::vec3 by, float duration);

// Moves the world position from where it is when the tween starts through the
// waypoints in order, at constant speed. No waypoints: it stays put for the
// duration. Throws ArgumentOutOfRangeException when resolution < 1.
Ref<PropertyTween> Path(engine::Transform& target, std::vector<glm::vec3> waypoints, float duration,
                        PathType type = PathType::CatmullRom, int resolution = 10);

// A float read and written through two functions (an alpha, a volume).
struct FloatAccessor {
    std::function<float()> get;
    std::function<void(float)> set;
};

// Fades to `to` through the accessor; no target (set one to kill or rewind by it).
// Throws ArgumentNullException when either function is missing.
Ref<PropertyTween> Fade(FloatAccessor alpha, float to, float duration);
// Any float, the same way.
Ref<PropertyTween> To(FloatAccessor value, float to, float duration);

// Anything with `float Alpha()` and `SetAlpha(float)` (a canvas group, say).
template <class T>
concept AlphaHolder = requires(T& t, const T& c) {
    { c.Alpha() } -> std::convertible_to<float>;
    t.SetAlpha(1.0f);
};
// Anything with a colour whose `.a` is the alpha: `Color()` and `SetColor(colour)`.
template <class T>
concept ColorHolder = requires(T& t, const T& c) {
    { c.Color().a } -> std::convertible_to<float>;
    t.SetColor(c.Color());
};

namespace detail {
template <class T>
Ref<PropertyTween> Targeted(Ref<PropertyTween> tween, T& target) {
    if constexpr (std::is_base_of_v<RefCounted, T>)
        tween->SetTarget(static_cast<const RefCounted&>(target));
    else
        tween->SetTarget(TargetOf(&target));
    return tween;
}
// Keeps a reference-counted target's memory while the tween can still call it.
template <class T>
auto Holder(T& target) {
    if constexpr (std::is_base_of_v<RefCounted, T>)
        return Ref<T>(&target);
    else
        return &target;
}
}  // namespace detail

// Fades the object's alpha; the object is the target.
template <AlphaHolder T>
Ref<PropertyTween> Fade(T& target, float to, float duration) {
    auto h = detail::Holder(target);
    return detail::Targeted(Fade(FloatAccessor{[h] { return static_cast<float>(h->Alpha()); },
                                               [h](float a) { h->SetAlpha(a); }},
                                 to, duration),
                            target);
}
template <ColorHolder T>
    requires(!AlphaHolder<T>)
Ref<PropertyTween> Fade(T& target, float to, float duration) {
    auto h = detail::Holder(target);
    return detail::Targeted(Fade(FloatAccessor{[h] { return static_cast<float>(h->Color().a); },
                                               [h](float a) {
                                                   auto c = h->Color();
                                                   c.a = a;
                                                   h->SetColor(c);
                                               }},
                                 to, duration),
                            target);
}

}  // namespace vorn::tween
