/*
 * Builds rays and planes with unit vectors, intersects them, and tests and grows boxes kept as
 * centre and half size. Raycast counts on the ray's direction having unit length, so that its
 * result is a distance in world units.
 */
#include "platform/engine/Geometry.h"

#include <cmath>

namespace vorn::engine {

Ray::Ray(const glm::vec3& o, const glm::vec3& d) : origin(o) {
    float len = glm::length(d);
    direction = len > 0 ? d / len : glm::vec3(0.0f);
}

Plane::Plane(const glm::vec3& inNormal, const glm::vec3& inPoint) {
    float len = glm::length(inNormal);
    normal = len > 0 ? inNormal / len : glm::vec3(0, 0, 1);
    // Makes dot(normal, p) + distance zero on the plane: normal (0, 1, 0) through (0, 2, 0) gives
    // -2.
    distance = -glm::dot(normal, inPoint);
}

std::optional<float> Plane::Raycast(const Ray& ray) const {
    float denom = glm::dot(ray.direction, normal);
    // Also catches a zero direction, before the division.
    if (std::fabs(denom) < 1e-7f) return std::nullopt;
    float t = -(glm::dot(ray.origin, normal) + distance) / denom;
    if (t < 0) return std::nullopt;
    return t;
}

bool Bounds::Contains(const glm::vec3& p) const {
    glm::vec3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

void Bounds::Encapsulate(const glm::vec3& p) {
    glm::vec3 lo = glm::min(Min(), p), hi = glm::max(Max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

}  // namespace vorn::engine
