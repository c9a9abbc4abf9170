/*
 * Evaluates quadratic and cubic Bezier curves and moves a transform along one. The static DoBezier
 * forms pass the call to the target's BezierMove, whose own forms wrap the chosen formula in a
 * lambda for Move. Move samples it from the current world position, replaces the transform's
 * running tweens with a path through the samples, and keeps a copy of them.
 */
#include "services/BezierUtils.h"

#include <string>
#include <vector>

#include "platform/rt/Exception.h"
#include "platform/tween/Shortcuts.h"
#include "services/TransformExtensions.h"

namespace VornGame::Core {

VORN_TYPE(BezierMove);

glm::vec3 BezierUtils::Bezier2(glm::vec3 startPos, glm::vec3 controlPos, glm::vec3 endPos, float t) {
    // The weights sum to 1; at t = 0.5 they are 0.25, 0.5 and 0.25, so the control point pulls the
    // curve without lying on it.
    const float u = 1 - t;
    return startPos * (u * u) + controlPos * (2 * t * u) + endPos * (t * t);
}

glm::vec3 BezierUtils::Bezier3(glm::vec3 startPos, glm::vec3 controlPos1, glm::vec3 controlPos2, glm::vec3 endPos,
                               float t) {
    // At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125.
    const float u = 1 - t;
    return startPos * (u * u * u) + controlPos1 * (3 * t * u * u) + controlPos2 * (3 * t * t * u) +
           endPos * (t * t * t);
}

vorn::Ref<vorn::tween::PropertyTween> BezierUtils::DoBezier(vorn::engine::Transform& target, glm::vec3 controlPos,
                                                            glm::vec3 endPos, float dt, int pointCount) {
    return TransformExtensions::TryGetComp<BezierMove>(target)->DoBezier(controlPos, endPos, dt, pointCount);
}

vorn::Ref<vorn::tween::PropertyTween> BezierUtils::DoBezier(vorn::engine::Transform& target, glm::vec3 controlPos1,
                                                            glm::vec3 controlPos2, glm::vec3 endPos, float dt,
                                                            int pointCount) {
    return TransformExtensions::TryGetComp<BezierMove>(target)->DoBezier(controlPos1, controlPos2, endPos, dt,
                                                                         pointCount);
}

BezierMove::BezierMove() : _pointCount(3) {}

template <class Curve>
vorn::Ref<vorn::tween::PropertyTween> BezierMove::Move(int pointCount, float dt, const Curve& curve) {
    // Checked before any member changes, so a refused call leaves the last move's samples and
    // count as they were.
    if (pointCount < 0)
        throw vorn::ArgumentOutOfRangeException("pointCount must not be negative: " + std::to_string(pointCount));
    _pointCount = static_cast<float>(pointCount);
    vorn::Ref<vorn::engine::Transform> transform = GetTransform();
    const glm::vec3 start = transform->Position();
    std::vector<glm::vec3> points(static_cast<std::size_t>(_pointCount));
    // Sampling starts at i = 1 because the object already stands at the start: 4 points give t =
    // 0.25, 0.5, 0.75 and 1. With 0 points the body never runs, so nothing is divided by zero.
    for (int i = 1; static_cast<float>(i) <= _pointCount; ++i)
        points[static_cast<std::size_t>(i - 1)] = curve(start, static_cast<float>(i) / _pointCount);
    // Old tweens must go before the new path is made, or they would compete for the position;
    // completing them could move the object off the start sampled above.
    vorn::tween::Kill(transform, false);
    // Copied before the vector is moved into the path, which would leave nothing for
    // SamplePoints().
    samplePoints_ = points;
    auto tween = vorn::tween::Path(*transform, std::move(points), dt, vorn::tween::PathType::CatmullRom, 10);
    tween->SetAutoKill(true);
    return tween;
}

vorn::Ref<vorn::tween::PropertyTween> BezierMove::DoBezier(glm::vec3 controlPos, glm::vec3 endPos, float dt,
                                                           int pointCount) {
    // Capturing by reference is enough: Move calls the curve only before it returns and does not
    // store it.
    return Move(pointCount, dt,
                [&](glm::vec3 start, float t) { return BezierUtils::Bezier2(start, controlPos, endPos, t); });
}

vorn::Ref<vorn::tween::PropertyTween> BezierMove::DoBezier(glm::vec3 controlPos1, glm::vec3 controlPos2,
                                                           glm::vec3 endPos, float dt, int pointCount) {
    return Move(pointCount, dt, [&](glm::vec3 start, float t) {
        return BezierUtils::Bezier3(start, controlPos1, controlPos2, endPos, t);
    });
}

}  // namespace VornGame::Core
