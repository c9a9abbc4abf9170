#pragma once
// Quadratic and cubic Bezier curves, and moving an object along one: the curve from the object's current world
// position is sampled at pointCount points (t = 1/n .. 1, so the last is the end point) and walked by a
// Catmull-Rom path tween of the tween engine over dt seconds. Starting a move kills (without completing) every
// tween of the object's transform; the returned handle takes easing, delays and callbacks.

#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Ref.h"
#include "platform/tween/Tween.h"

namespace VornGame::Core {

class BezierMove : public vorn::engine::Behaviour {
    VORN_CLASS(BezierMove, vorn::engine::Behaviour)
public:
    BezierMove();

    // ArgumentOutOfRangeException for a negative pointCount, before any tween is killed; 0 gives a path
    // without points (the object stays put for dt).
    vorn::Ref<vorn::tween::PropertyTween> DoBezier(glm::vec3 controlPos, glm::vec3 endPos, float dt, int pointCount);
    vorn::Ref<vorn::tween::PropertyTween> DoBezier(glm::vec3 controlPos1, glm::vec3 controlPos2, glm::vec3 endPos,
                                                   float dt, int pointCount);

    // The number of samples of the last move (3 until the first), and the samples it walks through.
    float PointCount() const { return _pointCount; }
    const std::vector<glm::vec3>& SamplePoints() const { return samplePoints_; }

private:
    template <class Curve>
    vorn::Ref<vorn::tween::PropertyTween> Move(int pointCount, float dt, const Curve& curve);

    float _pointCount;
    std::vector<glm::vec3> samplePoints_;
};

class BezierUtils {
public:
    BezierUtils() = delete;

    static glm::vec3 Bezier2(glm::vec3 startPos, glm::vec3 controlPos, glm::vec3 endPos, float t);
    static glm::vec3 Bezier3(glm::vec3 startPos, glm::vec3 controlPos1, glm::vec3 controlPos2, glm::vec3 endPos,
                             float t);

    // The target's BezierMove (added when it has none) moves it.
    static vorn::Ref<vorn::tween::PropertyTween> DoBezier(vorn::engine::Transform& target, glm::vec3 controlPos,
                                                          glm::vec3 endPos, float dt, int pointCount = 10);
    static vorn::Ref<vorn::tween::PropertyTween> DoBezier(vorn::engine::Transform& target, glm::vec3 controlPos1,
                                                          glm::vec3 controlPos2, glm::vec3 endPos, float dt,
                                                          int pointCount = 10);
};

}  // namespace VornGame::Core
