#pragma once
// A scroll view: a content rectangle moved inside a viewport by dragging.
// Bounds are compared in the viewport's local space; a content smaller than
// the viewport counts as the viewport's size, placed by its pivot.
//   - Unrestricted: the content goes anywhere.
//   - Elastic: dragging past an edge is damped, and the content springs back
//     (elasticity: the spring's time) once released.
//   - Clamped: the content never passes an edge.
// After a drag the content keeps moving with its release speed, slowed by
// decelerationRate per second, while inertia is on. Movement runs in the late
// update on unscaled time; onValueChanged reports the normalised position
// whenever the content moved or the bounds changed.

#include <glm/glm.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ConfiguredEvent.h"
#include "platform/engine/Geometry.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Enum.h"
#include "platform/ugui/PointerEvent.h"

namespace vorn::ugui {

enum class MovementType { Unrestricted, Elastic, Clamped };
VORN_ENUM(MovementType, Unrestricted, Elastic, Clamped)

class ScrollRect : public engine::Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
    VORN_CLASS(ScrollRect, engine::Behaviour)
public:
    ScrollRect();
    ~ScrollRect() override;

    Ref<engine::RectTransform> content;
    // None: its own rectangle.
    Ref<engine::RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    engine::ConfiguredEvent<glm::vec2> onValueChanged;

    Ref<engine::RectTransform> ViewRect() const;
    // 0 at the left / bottom end, 1 at the right / top end. A content that
    // fits the viewport answers 0 or 1 by which side it overhangs.
    glm::vec2 NormalizedPosition() const;
    void SetNormalizedPosition(const glm::vec2& v);
    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v);
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);
    glm::vec2 Velocity() const { return velocity_; }
    void SetVelocity(const glm::vec2& v) { velocity_ = v; }
    void StopMovement() { velocity_ = glm::vec2(0.0f); }
    bool IsDragging() const { return dragging_; }

    // The content's and the viewport's bounds in viewport space (x, y).
    engine::Bounds ContentBounds() const;
    engine::Bounds ViewBounds() const;

    void OnInitializePotentialDrag(PointerEvent& e) override;
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void SetNormalized(float v, int axis);
    float Normalized(int axis) const;
    glm::vec2 CalculateOffset(const glm::vec2& delta) const;
    void SetContentAnchoredPosition(glm::vec2 p);
    void UpdatePrevData();

    glm::vec2 velocity_{0.0f};
    bool dragging_ = false;
    glm::vec2 pointerStartLocal_{0.0f};
    glm::vec2 contentStart_{0.0f};
    glm::vec2 prevPosition_{0.0f};
    engine::Bounds prevContentBounds_, prevViewBounds_;
    bool hasPrev_ = false;
};

}  // namespace vorn::ugui
