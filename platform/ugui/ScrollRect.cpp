/*
 * Moves a content rectangle inside a viewport by drags, coasting and a spring, and turns its place
 * into a normalised position and back. CalculateOffset compares the content's and the viewport's
 * bounds in the viewport's local space and tells how far the content must go back to meet an edge.
 * A drag records its start in OnBeginDrag, and OnDrag places the content from that start.
 * LateUpdate springs or coasts the content while no drag is on, learns the velocity while one is,
 * then raises onValueChanged if anything differs from the data saved by UpdatePrevData.
 */
#include "platform/ugui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "platform/engine/JsonMath.h"
#include "platform/rt/Time.h"
#include "platform/ugui/RectGeometry.h"

VORN_TYPE(vorn::ugui::ScrollRect)
    .Field("content", &vorn::ugui::ScrollRect::content)
    .Field("viewport", &vorn::ugui::ScrollRect::viewport)
    .Field("horizontal", &vorn::ugui::ScrollRect::horizontal)
    .Field("vertical", &vorn::ugui::ScrollRect::vertical)
    .Field("movementType", &vorn::ugui::ScrollRect::movementType)
    .Field("elasticity", &vorn::ugui::ScrollRect::elasticity)
    .Field("inertia", &vorn::ugui::ScrollRect::inertia)
    .Field("decelerationRate", &vorn::ugui::ScrollRect::decelerationRate)
    .Field("onValueChanged", &vorn::ugui::ScrollRect::onValueChanged);

namespace vorn::ugui {

using engine::Bounds;
using engine::RectTransform;

namespace {

// Tolerance for comparing edges and sizes, so that rounding in the matrix work does not count as a
// gap.
constexpr float kEpsilon = 0.001f;

// Damped spring towards target (critically damped approximation).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when elasticity is 0. dt must be above 0, because the snap at
    // the end divides by it; LateUpdate calls this only in that case.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // The step reached or passed the target: land on it exactly, which also makes the velocity 0,
    // so the spring does not swing over the edge.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = (output - originalTo) / dt;
    }
    return output;
}

// How far a drag of `overStretching` past an edge moves the content.
float RubberDelta(float overStretching, float viewSize) {
    // The result grows ever more slowly and stays below viewSize: in a view of 200, a pull of 100
    // gives (1 - 1 / 1.275) * 200, about 43, and a pull of 1000 about 147. An empty view gives 0
    // instead of a division by zero.
    if (viewSize <= 0) return 0;
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

}  // namespace

ScrollRect::ScrollRect() = default;
ScrollRect::~ScrollRect() = default;

Ref<RectTransform> ScrollRect::ViewRect() const {
    if (viewport) return viewport;
    return RefCast<RectTransform>(GetTransform());
}

Bounds ScrollRect::ViewBounds() const {
    auto view = ViewRect();
    if (!view) return {};
    engine::Rect r = view->GetRect();
    return Bounds{glm::vec3(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0), glm::vec3(r.width, r.height, 0) * 0.5f};
}

Bounds ScrollRect::ContentBounds() const {
    auto view = ViewRect();
    if (!content || !view) return {};
    auto corners = content->WorldCorners();
    glm::mat4 toView = view->WorldToLocalMatrix();
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    // The extremes of the transformed corners give an upright box even when the content is turned
    // or scaled against the view.
    for (auto& c : corners) {
        glm::vec3 p(toView * glm::vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    glm::vec3 size = hi - lo, center = (lo + hi) * 0.5f;
    // A content smaller than the view counts as the view's size, placed by its pivot.
    Bounds vb = ViewBounds();
    glm::vec2 pivot = content->Pivot();
    for (int i = 0; i < 2; ++i) {
        // With a view of 200, a content of 100 and a pivot of 1, the centre moves down by 50 and
        // the size becomes 200, so the top edge stays where it was and the padding lies below it.
        float excess = vb.Size()[i] - size[i];
        if (excess > 0) {
            center[i] -= excess * (pivot[i] - 0.5f);
            size[i] = vb.Size()[i];
        }
    }
    return Bounds{center, size * 0.5f};
}

float ScrollRect::Normalized(int axis) const {
    Bounds cb = ContentBounds(), vb = ViewBounds();
    float cs = cb.Size()[axis], vs = vb.Size()[axis];
    // Nothing is hidden here, so the division below would be by zero or by a negative length.
    // Otherwise, a content of 500 in a view of 200 whose lower edge lies 150 below the view's
    // gives 150 / 300 = 0.5.
    if (cs <= vs + kEpsilon) return vb.Min()[axis] > cb.Min()[axis] + kEpsilon ? 1.0f : 0.0f;
    return (vb.Min()[axis] - cb.Min()[axis]) / (cs - vs);
}

void ScrollRect::SetNormalized(float v, int axis) {
    // v is not clamped: values outside 0 to 1 put the content past an edge, and LateUpdate then
    // treats it like any other overhang.
    if (!content || !std::isfinite(v)) return;
    Bounds cb = ContentBounds(), vb = ViewBounds();
    float hidden = cb.Size()[axis] - vb.Size()[axis];
    float contentMin = vb.Min()[axis] - v * hidden;
    glm::vec3 local = content->LocalPosition();
    float next = local[axis] + contentMin - cb.Min()[axis];
    // Moves of 0.01 or less are dropped and leave the velocity alone; a real jump ends the
    // coasting on this axis.
    if (std::fabs(local[axis] - next) > 0.01f) {
        local[axis] = next;
        content->SetLocalPosition(local);
        velocity_[axis] = 0;
    }
}

glm::vec2 ScrollRect::NormalizedPosition() const { return {Normalized(0), Normalized(1)}; }
void ScrollRect::SetNormalizedPosition(const glm::vec2& v) {
    SetNormalized(v.x, 0);
    SetNormalized(v.y, 1);
}
float ScrollRect::HorizontalNormalizedPosition() const { return Normalized(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalized(v, 0); }
float ScrollRect::VerticalNormalizedPosition() const { return Normalized(1); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalized(v, 1); }

// The correction that brings the content back to an edge once it has moved by delta; zero when no
// gap opens. Since ContentBounds is at least as large as the view, an axis cannot have a gap at
// both ends.
glm::vec2 ScrollRect::CalculateOffset(const glm::vec2& delta) const {
    glm::vec2 offset(0.0f);
    if (movementType == MovementType::Unrestricted || !content) return offset;
    Bounds cb = ContentBounds(), vb = ViewBounds();
    glm::vec2 lo = glm::vec2(cb.Min()) + delta, hi = glm::vec2(cb.Max()) + delta;
    glm::vec2 vlo(vb.Min()), vhi(vb.Max());
    if (horizontal) {
        float minOffset = vlo.x - lo.x, maxOffset = vhi.x - hi.x;
        if (minOffset < -kEpsilon)
            offset.x = minOffset;
        else if (maxOffset > kEpsilon)
            offset.x = maxOffset;
    }
    if (vertical) {
        float minOffset = vlo.y - lo.y, maxOffset = vhi.y - hi.y;
        if (maxOffset > kEpsilon)
            offset.y = maxOffset;
        else if (minOffset < -kEpsilon)
            offset.y = minOffset;
    }
    return offset;
}

// An axis that is switched off keeps its present coordinate. Callers must have checked that
// content is set.
void ScrollRect::SetContentAnchoredPosition(glm::vec2 p) {
    glm::vec2 now = content->AnchoredPosition();
    if (!horizontal) p.x = now.x;
    if (!vertical) p.y = now.y;
    if (p != now) content->SetAnchoredPosition(p);
}

void ScrollRect::UpdatePrevData() {
    prevPosition_ = content ? content->AnchoredPosition() : glm::vec2(0.0f);
    prevContentBounds_ = ContentBounds();
    prevViewBounds_ = ViewBounds();
    hasPrev_ = true;
}

// Taking the baseline here means the first late update reports a change only if something moved
// after enabling.
void ScrollRect::OnEnable() { UpdatePrevData(); }

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = glm::vec2(0.0f);
}

void ScrollRect::OnInitializePotentialDrag(PointerEvent&) { velocity_ = glm::vec2(0.0f); }

void ScrollRect::OnBeginDrag(PointerEvent& e) {
    auto view = ViewRect();
    if (!IsActiveAndEnabled() || !content || !view) return;
    pointerStartLocal_ = glm::vec2(0.0f);
    // The pointer is measured in the view, which stays put while the content moves, so the start
    // point remains valid for the whole drag.
    RectGeometry::ScreenPointToLocalPointInRectangle(*view, e.position, e.PressEventCamera(), pointerStartLocal_);
    contentStart_ = content->AnchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEvent& e) {
    auto view = ViewRect();
    if (!dragging_ || !IsActiveAndEnabled() || !content || !view) return;
    glm::vec2 local;
    if (!RectGeometry::ScreenPointToLocalPointInRectangle(*view, e.position, e.PressEventCamera(), local)) return;
    glm::vec2 position = contentStart_ + (local - pointerStartLocal_);
    // The bounds describe the content where it is now, so the delta is taken from its present
    // position and not from the start of the drag.
    glm::vec2 offset = CalculateOffset(position - content->AnchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        // The content was just put back on the edge; part of the pull is now given back. 100 units
        // too far in a view of 200 shows as about 43.
        Bounds vb = ViewBounds();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, vb.Size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, vb.Size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEvent&) { dragging_ = false; }

void ScrollRect::LateUpdate() {
    if (!content) return;
    float dt = engine::Time::UnscaledDeltaTime();
    if (dt > 0) {
        glm::vec2 offset = CalculateOffset(glm::vec2(0.0f));
        if (!dragging_ && (offset != glm::vec2(0.0f) || velocity_ != glm::vec2(0.0f))) {
            glm::vec2 position = content->AnchoredPosition();
            for (int axis = 0; axis < 2; ++axis) {
                if (movementType == MovementType::Elastic && offset[axis] != 0) {
                    float speed = velocity_[axis];
                    position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
                    if (std::fabs(speed) < 1) speed = 0;
                    velocity_[axis] = speed;
                } else if (inertia) {
                    // Raising the rate to dt makes the slowdown independent of the frame rate: at
                    // 0.135, a speed of 1000 is 135 after one second, however many frames that
                    // took. Speeds below 1 are cut to 0 so that coasting ends.
                    velocity_[axis] *= std::pow(decelerationRate, dt);
                    if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
                    position[axis] += velocity_[axis] * dt;
                } else {
                    velocity_[axis] = 0;
                }
            }
            // Coasting may have carried the position over an edge, so the proposed move is checked
            // again before it is applied.
            if (movementType == MovementType::Clamped)
                position += CalculateOffset(position - content->AnchoredPosition());
            SetContentAnchoredPosition(position);
        }
        // Must run before UpdatePrevData, which overwrites the previous position. The blend evens
        // out jerky input: a frame of 0.02 s moves the velocity 20% of the way, and holding the
        // pointer still lets it fade.
        if (dragging_ && inertia) {
            glm::vec2 v = (content->AnchoredPosition() - prevPosition_) / dt;
            velocity_ = glm::mix(velocity_, v, std::min(dt * 10, 1.0f));
        }
    }
    if (!hasPrev_ || content->AnchoredPosition() != prevPosition_ || ContentBounds() != prevContentBounds_ ||
        ViewBounds() != prevViewBounds_) {
        // The baseline is saved after the listeners ran, so a move made by a listener is not
        // reported again in the next frame.
        onValueChanged.Invoke(NormalizedPosition());
        UpdatePrevData();
    }
}

}  // namespace vorn::ugui
