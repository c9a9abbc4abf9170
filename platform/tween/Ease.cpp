/*
 * Turns linear progress into eased progress by handing it to the GLM function for the chosen
 * curve. Evaluate keeps no state, so the result depends on its two arguments alone. Both ends are
 * settled before the switch, which therefore sees only values strictly between 0 and 1.
 */
#include "platform/tween/Ease.h"

#include <cmath>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/easing.hpp>

namespace vorn::tween {

float Evaluate(Ease ease, float t) {
    // The curves are defined on [0, 1] only; the ends are exact so a finished tween sits on its end value.
    if (!(t > 0.0f)) return 0.0f;
    // Positive infinity ends here too; GLM's easing functions assert that their argument lies in
    // [0, 1].
    if (t >= 1.0f) return 1.0f;
    // There is no default label, so compilers that check enum switches can warn when a new Ease
    // has no case.
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::SineIn:
            return glm::sineEaseIn(t);
        case Ease::SineOut:
            return glm::sineEaseOut(t);
        case Ease::SineInOut:
            return glm::sineEaseInOut(t);
        // The power curves show the pattern: at t = 0.5 QuadIn gives 0.25, QuadOut 0.75 and
        // QuadInOut, which joins a half-size copy of each, 0.5.
        case Ease::QuadIn:
            return glm::quadraticEaseIn(t);
        case Ease::QuadOut:
            return glm::quadraticEaseOut(t);
        case Ease::QuadInOut:
            return glm::quadraticEaseInOut(t);
        case Ease::CubicIn:
            return glm::cubicEaseIn(t);
        case Ease::CubicOut:
            return glm::cubicEaseOut(t);
        case Ease::CubicInOut:
            return glm::cubicEaseInOut(t);
        case Ease::QuartIn:
            return glm::quarticEaseIn(t);
        case Ease::QuartOut:
            return glm::quarticEaseOut(t);
        case Ease::QuartInOut:
            return glm::quarticEaseInOut(t);
        case Ease::QuintIn:
            return glm::quinticEaseIn(t);
        case Ease::QuintOut:
            return glm::quinticEaseOut(t);
        case Ease::QuintInOut:
            return glm::quinticEaseInOut(t);
        case Ease::ExpoIn:
            return glm::exponentialEaseIn(t);
        case Ease::ExpoOut:
            return glm::exponentialEaseOut(t);
        case Ease::ExpoInOut:
            return glm::exponentialEaseInOut(t);
        case Ease::CircIn:
            return glm::circularEaseIn(t);
        case Ease::CircOut:
            return glm::circularEaseOut(t);
        case Ease::CircInOut:
            return glm::circularEaseInOut(t);
        case Ease::ElasticIn:
            return glm::elasticEaseIn(t);
        case Ease::ElasticOut:
            return glm::elasticEaseOut(t);
        case Ease::ElasticInOut:
            return glm::elasticEaseInOut(t);
        case Ease::BackIn:
            return glm::backEaseIn(t);
        case Ease::BackOut:
            return glm::backEaseOut(t);
        case Ease::BackInOut:
            return glm::backEaseInOut(t);
        case Ease::BounceIn:
            return glm::bounceEaseIn(t);
        case Ease::BounceOut:
            return glm::bounceEaseOut(t);
        case Ease::BounceInOut:
            return glm::bounceEaseInOut(t);
    }
    // Reached only by a value that is no enumerator, such as one cast from an integer; it is
    // treated as linear.
    return t;
}

}  // namespace vorn::tween
