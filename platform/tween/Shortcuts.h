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

// What Fade(T&) can fade, tried in this order: `float Alpha()` with
// `SetAlpha(float)`; `Color()` whose `.a` is the alpha, with `SetColor`; a
// public `alpha` field (a canvas group); a public `color` field with `.a`
// (an image, a text).
template <class T>
concept AlphaMethods = requires(T& t, const T& c) {
    { c.Alpha() } -> std::convertible_to<float>;
    t.SetAlpha(1.0f);
};
template <class T>
concept ColorMethods = requires(T& t, const T& c) {
    { c.Color().a } -> std::convertible_to<float>;
    t.SetColor(c.Color());
};
template <class T>
concept AlphaField = requires(T& t) {
    { t.alpha } -> std::convertible_to<float>;
    t.alpha = 1.0f;
};
template <class T>
concept ColorField = requires(T& t) {
    { t.color.a } -> std::convertible_to<float>;
    t.color.a = 1.0f;
};
template <class T>
concept Fadable = AlphaMethods<T> || ColorMethods<T> || AlphaField<T> || ColorField<T>;

namespace detail {
// Keeps a reference-counted target's memory while the tween can still call it.
template <class T>
auto Holder(T& target) {
    if constexpr (std::is_base_of_v<RefCounted, T>)
        return Ref<T>(&target);
    else
        return &target;
}
template <class T>
FloatAccessor AlphaOf(T& target) {
    auto h = detail::Holder(target);
    if constexpr (AlphaMethods<T>) {
        return {[h] { return static_cast<float>(h->Alpha()); }, [h](float a) { h->SetAlpha(a); }};
    } else if constexpr (ColorMethods<T>) {
        return {[h] { return static_cast<float>(h->Color().a); },
                [h](float a) {
                    auto c = h->Color();
                    c.a = a;
                    h->SetColor(c);
                }};
    } else if constexpr (AlphaField<T>) {
        return {[h] { return static_cast<float>(h->alpha); }, [h](float a) { h->alpha = a; }};
    } else {
        return {[h] { return static_cast<float>(h->color.a); }, [h](float a) { h->color.a = a; }};
    }
}
}  // namespace detail

// Fades the object's alpha; the object is the target (and, when it can be
// destroyed, its destruction kills the fade).
template <Fadable T>
Ref<PropertyTween> Fade(T& target, float to, float duration) {
    auto tween = Fade(detail::AlphaOf(target), to, duration);
    if constexpr (std::is_base_of_v<RefCounted, T>)
        tween->SetTarget(static_cast<const RefCounted&>(target));
    else
        tween->SetTarget(TargetOf(&target));
    return tween;
}

}  // namespace vorn::tween
