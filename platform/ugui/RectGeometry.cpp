/*
 * Turns screen points into points on a rectangle's plane, then into its local space, where
 * containment is tested. Each step builds on the one before and passes its failure on.
 */
#include "platform/ugui/RectGeometry.h"

#include <cmath>

#include "platform/engine/Camera.h"

namespace vorn::ugui {

engine::Ray RectGeometry::ScreenPointToRay(const engine::Camera* camera, const glm::vec2& screen) {
    if (camera) return camera->ScreenPointToRay(glm::vec3(screen, 0.0f));
    // This ray has a start, at z = -100, unlike the endless line used for overlay rectangles
    // below.
    return engine::Ray(glm::vec3(screen, -100.0f), glm::vec3(0, 0, 1));
}

bool RectGeometry::ScreenPointToWorldPointInRectangle(const engine::RectTransform& rect, const glm::vec2& screen,
                                                      const engine::Camera* camera, glm::vec3& world) {
    glm::vec3 p = rect.Position();
    glm::vec3 n = rect.Rotation() * glm::vec3(0, 0, -1);
    if (!camera) {
        // The line through (x, y) along z, in both directions.
        if (std::fabs(n.z) < 1e-7f) return false;
        // Solves n · (world - p) = 0 for z. With p at the origin, n = (0.6, 0, -0.8) and screen.x
        // = 4, z is 3.
        float z = p.z - (n.x * (screen.x - p.x) + n.y * (screen.y - p.y)) / n.z;
        world = glm::vec3(screen, z);
        return true;
    }
    engine::Ray ray = camera->ScreenPointToRay(glm::vec3(screen, 0.0f));
    auto t = engine::Plane(n, p).Raycast(ray);
    // On failure `world` is left unset.
    if (!t) return false;
    world = ray.GetPoint(*t);
    return true;
}

bool RectGeometry::ScreenPointToLocalPointInRectangle(const engine::RectTransform& rect, const glm::vec2& screen,
                                                      const engine::Camera* camera, glm::vec2& local) {
    glm::vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) return false;
    local = glm::vec2(rect.InverseTransformPoint(world));
    return true;
}

bool RectGeometry::RectangleContainsScreenPoint(const engine::RectTransform& rect, const glm::vec2& screen,
                                                const engine::Camera* camera) {
    glm::vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screen, camera, local)) return false;
    engine::Rect r = rect.GetRect();
    // Compared in local space, so rotation and scale are already undone. Edges count as inside, so
    // a point on a shared edge hits both rectangles.
    return local.x >= r.x && local.x <= r.XMax() && local.y >= r.y && local.y <= r.YMax();
}

glm::vec2 RectGeometry::WorldToScreenPoint(const engine::Camera* camera, const glm::vec3& world) {
    if (!camera) return glm::vec2(world);
    return glm::vec2(camera->WorldToScreenPoint(world));
}

}  // namespace vorn::ugui
