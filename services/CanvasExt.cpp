/*
 * Converts world positions and rectangles for UI use and answers pointer and canvas queries. The
 * functions are independent and keep no state; each reads the live camera, transform or event
 * system when called.
 */
#include "services/CanvasExt.h"

#include "platform/rt/Exception.h"
#include "platform/ugui/UIEventSystem.h"

namespace VornGame::Core {

glm::vec2 CanvasExt::WorldToCanvas(vorn::ugui::Canvas& canvas, glm::vec2 world_position, vorn::engine::Camera* camera) {
    vorn::Ref<vorn::engine::RectTransform> rect = canvas.GetRectTransform();
    vorn::Ref<vorn::engine::Camera> main;
    // A destroyed camera counts as none given. The reference in main holds the fallback while the
    // raw pointer is in use.
    if (camera == nullptr || !camera->IsAlive()) {
        main = vorn::engine::Camera::Main();
        camera = main.Get();
    }
    if (camera == nullptr) throw vorn::NullReferenceException("WorldToCanvas: no camera given and no main camera");
    if (rect.Get() == nullptr) throw vorn::NullReferenceException("WorldToCanvas: the canvas has no RectTransform");
    const glm::vec3 viewport = camera->WorldToViewportPoint(glm::vec3(world_position, 0.0f));
    const glm::vec2 size = rect->SizeDelta();
    // Viewport coordinates run from 0 to 1 from the bottom left, so half the size is taken off to
    // centre them: on an 800 x 600 canvas, (0.75, 0.5) becomes (200, 0).
    return {viewport.x * size.x - size.x * 0.5f, viewport.y * size.y - size.y * 0.5f};
}

vorn::engine::Rect CanvasExt::GetWorldRect(vorn::engine::RectTransform& rt) {
    const glm::vec3 bottomLeft = rt.WorldCorners()[0];
    const vorn::engine::Rect local = rt.GetRect();
    const glm::vec3 scale = rt.LossyScale();
    return {bottomLeft.x, bottomLeft.y, local.width * scale.x, local.height * scale.y};
}

bool CanvasExt::IsTouchUI() {
    vorn::Ref<vorn::ugui::UIEventSystem> events = vorn::ugui::UIEventSystem::Current();
    return events && events->IsPointerOverUI();
}

vorn::Ref<vorn::ugui::Canvas> CanvasExt::GetRootCanvas(vorn::engine::RectTransform& rectTransform) {
    vorn::Ref<vorn::ugui::Canvas> nearest = rectTransform.GetComponentInParent<vorn::ugui::Canvas>();
    if (!nearest) return {};
    return nearest->IsRootCanvas() ? nearest : nearest->RootCanvas();
}

}  // namespace VornGame::Core
