/*
 * Divides the safe area by the screen size, once on waking, to get anchor fractions.
 */
#include "services/SafeArea.h"

#include "platform/engine/Application.h"
#include "platform/engine/Transform.h"

namespace VornGame::Core {

VORN_TYPE(SafeArea).Attr<vorn::engine::RequiredComponentAttribute>(vorn::rt::TypeOf<vorn::engine::RectTransform>());

void SafeArea::Awake() {
    const float w = static_cast<float>(vorn::engine::Screen::Width());
    const float h = static_cast<float>(vorn::engine::Screen::Height());
    if (w <= 0 || h <= 0) return;
    auto rect = vorn::RefCast<vorn::engine::RectTransform>(GetTransform());
    if (!rect) return;
    const vorn::engine::Rect r = vorn::engine::Screen::SafeArea();
    // On a 1000 x 2000 screen, a safe area at (0, 100) of 1000 x 1800 gives anchors (0, 0.05) and
    // (1, 0.95).
    rect->SetAnchorMin(glm::vec2(r.x / w, r.y / h));
    rect->SetAnchorMax(glm::vec2((r.x + r.width) / w, (r.y + r.height) / h));
}

}  // namespace VornGame::Core
