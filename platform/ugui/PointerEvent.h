#pragma once
// Pointer events of the retained UI and the handler interfaces components
// implement to receive them. The event system (UIEventSystem.h) sends each
// event to every active and enabled component of the receiving object that
// implements the handler; the receiver is the nearest object, from the one
// hit upwards, that has such a component.

#include <glm/glm.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"

namespace vorn::engine {
class Camera;
}

namespace vorn::ugui {

class GraphicRaycaster;

struct RaycastResult {
    Ref<engine::SceneObject> object;
    // The graphic raycaster that found it.
    Ref<engine::Behaviour> module;
    float distance = 0;
    // Drawing order inside the root canvas: higher is drawn later (on top).
    int depth = 0;
    // Of the root canvas.
    int sortingOrder = 0;
    glm::vec2 screenPosition{0.0f};
    glm::vec3 worldPosition{0.0f};
    int index = 0;

    bool IsValid() const { return object && module; }
    // The raycaster while it lives, else null.
    GraphicRaycaster* Raycaster() const;
};

struct PointerEvent {
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};
    glm::vec2 pressPosition{0.0f};
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // The object that got the pointer-down (or would get the click).
    Ref<engine::SceneObject> pointerPress;
    // The object hit when the pointer went down.
    Ref<engine::SceneObject> rawPointerPress;
    // The object that gets the drag events.
    Ref<engine::SceneObject> pointerDrag;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    int clickCount = 0;

    // The camera of the canvas that was hit when the pointer went down (none for overlay canvases).
    const engine::Camera* PressEventCamera() const;
    const engine::Camera* EnterEventCamera() const;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEvent& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEvent& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEvent& e) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEvent& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEvent& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEvent& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEvent& e) = 0;
};

}  // namespace vorn::ugui
