/*
 * Measures a path once on construction, then looks points up by travelled length. The constructor
 * samples the stretches between waypoints through OnStretch and stores running totals in lengths_.
 * At searches those totals for the piece holding the wanted distance and calls OnStretch again for
 * the point.
 */
#include "platform/tween/PathCurve.h"

#include <algorithm>
#include <cmath>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/geometric.hpp>
#include <glm/gtx/spline.hpp>

#include "platform/rt/Exception.h"

namespace vorn::tween {

PathCurve::PathCurve(std::vector<glm::vec3> waypoints, PathType type, int resolution)
    : points_(std::move(waypoints)), type_(type), resolution_(resolution) {
    if (resolution < 1)
        throw ArgumentOutOfRangeException("A path needs a resolution of at least 1. (Parameter 'resolution')");
    if (points_.empty()) throw ArgumentException("A path needs at least one waypoint.");
    // The empty check has to come first, since size() - 1 would wrap around. Four waypoints at
    // resolution 10 give 3 stretches and 30 lengths.
    const std::size_t stretches = points_.size() - 1;
    lengths_.reserve(stretches * static_cast<std::size_t>(resolution_));
    for (std::size_t i = 0; i < stretches; ++i) {
        glm::vec3 prev = points_[i];
        for (int k = 1; k <= resolution_; ++k) {
            glm::vec3 p = OnStretch(i, static_cast<float>(k) / static_cast<float>(resolution_));
            total_ += glm::distance(prev, p);
            // Distances are never negative, so the totals never fall, which the binary search in
            // At relies on.
            lengths_.push_back(total_);
            prev = p;
        }
    }
}

glm::vec3 PathCurve::OnStretch(std::size_t i, float s) const {
    const glm::vec3& a = points_[i];
    const glm::vec3& b = points_[i + 1];
    if (type_ == PathType::Linear) return a + (b - a) * s;
    const glm::vec3 before = i > 0 ? points_[i - 1] : a + (a - b);
    const glm::vec3 after = i + 2 < points_.size() ? points_[i + 2] : b + (b - a);
    return glm::catmullRom(before, a, b, after, s);
}

glm::vec3 PathCurve::At(float progress) const {
    if (lengths_.empty()) return points_.front();
    if (!(progress > 0)) return points_.front();
    if (progress >= 1) return points_.back();
    if (!(total_ > 0)) return points_.front();
    const float d = progress * total_;
    // The first piece whose end lies at or beyond d.
    const auto it = std::lower_bound(lengths_.begin(), lengths_.end(), d);
    const std::size_t piece =
        std::min<std::size_t>(static_cast<std::size_t>(it - lengths_.begin()), lengths_.size() - 1);
    const float end = lengths_[piece];
    const float begin = piece == 0 ? 0.0f : lengths_[piece - 1];
    // A piece of no length would divide by zero, so its end is taken instead.
    const float f = end > begin ? (d - begin) / (end - begin) : 1.0f;
    // Linear points 0, 10, 30 on one axis at resolution 2 give the lengths 5, 10, 20, 30. Progress
    // 0.5 is d = 15, which falls in piece 2 with f = 0.5; that is stretch 1, k = 0, so s = 0.25
    // and the point is 15.
    const std::size_t stretch = piece / static_cast<std::size_t>(resolution_);
    const int k = static_cast<int>(piece % static_cast<std::size_t>(resolution_));
    return OnStretch(stretch, (static_cast<float>(k) + f) / static_cast<float>(resolution_));
}

}  // namespace vorn::tween
