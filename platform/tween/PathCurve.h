#pragma once
// A path through waypoints, walked at constant speed: the progress along it is
// the fraction of its length. Each stretch between two waypoints is measured
// with `resolution` pieces. Catmull-Rom paths pass through every waypoint;
// the missing neighbours at the two ends are mirrored waypoints, so the path
// leaves the first and reaches the last one heading along the first and last
// stretch.

#include <vector>

#include <glm/vec3.hpp>

namespace vorn::tween {

enum class PathType { Linear, CatmullRom };

class PathCurve {
public:
    // Throws ArgumentOutOfRangeException when resolution < 1 and
    // ArgumentException for no waypoints.
    PathCurve(std::vector<glm::vec3> waypoints, PathType type, int resolution);

    // The point at `progress` (0 = first waypoint, 1 = last), clamped.
    glm::vec3 At(float progress) const;
    // Length as measured (the sum of the pieces).
    float Length() const { return total_; }
    const std::vector<glm::vec3>& Waypoints() const { return points_; }

private:
    glm::vec3 OnStretch(std::size_t stretch, float s) const;
    std::vector<glm::vec3> points_;
    PathType type_;
    int resolution_;
    std::vector<float> lengths_;  // cumulative, one per piece end (stretches × resolution)
    float total_ = 0;
};

}  // namespace vorn::tween
