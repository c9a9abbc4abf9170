#pragma once
// Conversions between world, viewport and canvas coordinates, and questions about the retained UI.

#include <glm/glm.hpp>

#include "platform/engine/Camera.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Ref.h"
#include "platform/ugui/Canvas.h"

namespace VornGame::Core {

class CanvasExt {
public:
    CanvasExt() = delete;

    // The canvas position, relative to the canvas centre, of a world point (z 0) seen by `camera` (none: the
    // main camera). NullReferenceException when there is no camera to use.
    static glm::vec2 WorldToCanvas(vorn::ugui::Canvas& canvas, glm::vec2 world_position,
                                   vorn::engine::Camera* camera = nullptr);
    // World-space bounds: the bottom-left corner, the local size times the world scale.
    static vorn::engine::Rect GetWorldRect(vorn::engine::RectTransform& rt);
    // Whether the pointer is over an element of the retained UI; false without a current UI event system.
    static bool IsTouchUI();
    // The root canvas above the rectangle (the nearest canvas when that is a root); none outside canvases.
    static vorn::Ref<vorn::ugui::Canvas> GetRootCanvas(vorn::engine::RectTransform& rectTransform);
};

}  // namespace VornGame::Core
