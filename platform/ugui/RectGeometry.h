#pragma once
// Screen points against UI rectangles. A camera of none means an overlay
// canvas, whose world units are screen pixels: the point is the line through
// (x, y) along the depth axis.

#include <glm/glm.hpp>

#include "platform/engine/Geometry.h"
#include "platform/engine/Transform.h"

namespace vorn::engine {
class Camera;
}

namespace vorn::ugui {

class RectGeometry {
public:
    static engine::Ray ScreenPointToRay(const engine::Camera* camera, const glm::vec2& screen);
    // Where the screen point meets the rectangle's plane; false when it does not.
    static bool ScreenPointToWorldPointInRectangle(const engine::RectTransform& rect, const glm::vec2& screen,
                                                   const engine::Camera* camera, glm::vec3& world);
    // The same point in the rectangle's local space (x, y).
    static bool ScreenPointToLocalPointInRectangle(const engine::RectTransform& rect, const glm::vec2& screen,
                                                   const engine::Camera* camera, glm::vec2& local);
    static bool RectangleContainsScreenPoint(const engine::RectTransform& rect, const glm::vec2& screen,
                                             const engine::Camera* camera);
    static glm::vec2 WorldToScreenPoint(const engine::Camera* camera, const glm::vec3& world);
};

}  // namespace vorn::ugui
