#pragma once
// Easing curves of the tween engine: progress in [0, 1] to eased progress.
// Back and elastic curves leave [0, 1] on the way; every curve starts at 0
// and ends at exactly 1.

namespace vorn::tween {

enum class Ease {
    Linear,
    SineIn,
    SineOut,
    SineInOut,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    QuartIn,
    QuartOut,
    QuartInOut,
    QuintIn,
    QuintOut,
    QuintInOut,
    ExpoIn,
    ExpoOut,
    ExpoInOut,
    CircIn,
    CircOut,
    CircInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    BackIn,
    BackOut,
    BackInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
};

// The default of a new property tween.
inline constexpr Ease kDefaultEase = Ease::QuadOut;

// `t` outside [0, 1] is clamped; NaN counts as 0.
float Evaluate(Ease ease, float t);

}  // namespace vorn::tween
