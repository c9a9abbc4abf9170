#pragma once
// Pointer input for the retained UI. The current event system reads the
// engine's pointer (engine::Input) in its update and sends the events:
//   press:   pointer-down to the hit object's nearest handler (the click
//            handler's object when none), potential drag to the drag handler;
//   move:    begin-drag once the pointer moved pixelDragThreshold pixels from
//            the press, then drag on every move;
//   release: pointer-up, click when released over the object that got the
//            press and no drag took it over, end-drag.
// Raycasts ask every enabled graphic raycaster and order the hits topmost
// first: by camera depth (between cameras), overlay canvases (by sorting
// order) over camera ones, then sorting order, drawing depth and distance.

#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/ugui/PointerEvent.h"

namespace vorn::engine {
class Camera;
}

namespace vorn::ugui {

class Canvas;

// Finds the graphics of its canvas under a screen point.
class GraphicRaycaster : public engine::Behaviour {
    VORN_CLASS(GraphicRaycaster, engine::Behaviour)
public:
    GraphicRaycaster();
    ~GraphicRaycaster() override;

    // Graphics facing away from the camera are not hit.
    bool ignoreReversedGraphics = true;

    // The canvas's event camera (none for overlay canvases).
    engine::Camera* EventCamera() const;
    // Appends the hits at e.position, in no particular order.
    void Raycast(const PointerEvent& e, std::vector<RaycastResult>& results) const;
    // Overlay canvases: their sorting order; others: lowest.
    int SortOrderPriority() const;

    // Enabled raycasters on active objects, in creation order.
    static std::vector<Ref<GraphicRaycaster>> All();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class UIEventSystem : public engine::Behaviour {
    VORN_CLASS(UIEventSystem, engine::Behaviour)
public:
    UIEventSystem();
    ~UIEventSystem() override;

    int pixelDragThreshold = 10;

    // The one enabled last (none when none is enabled).
    static Ref<UIEventSystem> Current();

    // Every hit at e.position, topmost first (the canvases are laid out first).
    void RaycastAll(const PointerEvent& e, std::vector<RaycastResult>& results) const;
    // Whether any UI element lies under the pointer.
    bool IsPointerOverUI() const;
    // The pointer as the last update saw it.
    const PointerEvent& Pointer() const { return pointer_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    RaycastResult FirstHit(const glm::vec2& position) const;
    void Press(const RaycastResult& hit);
    void Release(const RaycastResult& hit);
    void Drag();

    PointerEvent pointer_;
};

}  // namespace vorn::ugui
