#pragma once
// Rays, planes and axis-aligned boxes in world space.

#include <optional>

#include <glm/glm.hpp>

namespace vorn::engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length

    Ray() = default;
    // The direction is normalised (a zero direction stays zero).
    Ray(const glm::vec3& o, const glm::vec3& d);
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
    glm::vec3 normal{0.0f, 0.0f, 1.0f};  // unit length
    float distance = 0;                  // from the origin along the normal, negated

    Plane() = default;
    Plane(const glm::vec3& inNormal, const glm::vec3& inPoint);
    // The distance along the ray to the plane when the ray meets it ahead (or at
    // its origin); none when it runs parallel or the plane lies behind.
    std::optional<float> Raycast(const Ray& ray) const;
};

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  // half the size

    glm::vec3 Size() const { return extents * 2.0f; }
    glm::vec3 Min() const { return center - extents; }
    glm::vec3 Max() const { return center + extents; }
    bool Contains(const glm::vec3& p) const;
    // Grows to take in the point.
    void Encapsulate(const glm::vec3& p);
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace vorn::engine
