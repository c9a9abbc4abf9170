/*
 * Decides whether a control may react and turns slider values into rectangle anchors. A button's
 * pointer clicks and its direct presses meet in one guarded call. The slider's setters clamp
 * first, store second and redraw last, and that order matters because the drawing reads the stored
 * value back as a fraction of the range.
 */
#include "platform/ugui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/ugui/Canvas.h"

VORN_TYPE(vorn::ugui::Selectable)
    .Field("interactable", &vorn::ugui::Selectable::interactable)
    .Field("targetGraphic", &vorn::ugui::Selectable::targetGraphic);
VORN_TYPE(vorn::ugui::Button)
    .Field("onClick", &vorn::ugui::Button::onClick)
    .Method("Press", &vorn::ugui::Button::Press);
VORN_TYPE(vorn::ugui::Slider)
    .Field("minValue", &vorn::ugui::Slider::minValue)
    .Field("maxValue", &vorn::ugui::Slider::maxValue)
    .Field("wholeNumbers", &vorn::ugui::Slider::wholeNumbers)
    .Field("value", &vorn::ugui::Slider::value)
    .Field("direction", &vorn::ugui::Slider::direction)
    .Field("fillRect", &vorn::ugui::Slider::fillRect)
    .Field("handleRect", &vorn::ugui::Slider::handleRect)
    .Field("onValueChanged", &vorn::ugui::Slider::onValueChanged);

namespace vorn::ugui {

Selectable::Selectable() = default;
Selectable::~Selectable() = default;

// The owner is tested before it is dereferenced for the group check, so a control without an owner
// object counts as not interactable.
bool Selectable::IsInteractable() const {
    return interactable && OwnerObject() && CanvasGroup::AllowsInteraction(*OwnerObject());
}

Button::Button() = default;
Button::~Button() = default;

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEvent&) { Press(); }

Slider::Slider() = default;
Slider::~Slider() = default;

float Slider::Clamped(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN has to go before the clamp: its comparisons are all false, so std::clamp would hand it
    // back unchanged.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    float next = Clamped(v);
    // Compares after clamping: on a 0 to 1 slider already at 1, setting 5 stores 1 again and
    // raises nothing.
    bool changed = next != value;
    value = next;
    UpdateVisuals();
    if (changed) onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float v) {
    value = Clamped(v);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0;
    // Also holds for a reversed range: with minValue 10, maxValue 0 and value 2.5 this is -7.5 /
    // -10 = 0.75.
    return std::clamp((Clamped(value) - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) { SetValue(minValue + (maxValue - minValue) * std::clamp(v, 0.0f, 1.0f)); }

// Brings a value set directly on the field into range, without raising onValueChanged.
void Slider::OnEnable() {
    value = Clamped(value);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float n = NormalizedValue();
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    if (fillRect) {
        glm::vec2 lo(0.0f), hi(1.0f);
        // At n = 0.25 a reversed fill spans 0.75 to 1, a forward one 0 to 0.25.
        if (reverse)
            lo[axis] = 1 - n;
        else
            hi[axis] = n;
        fillRect->SetAnchorMin(lo);
        fillRect->SetAnchorMax(hi);
    }
    if (handleRect) {
        glm::vec2 lo(0.0f), hi(1.0f);
        lo[axis] = hi[axis] = reverse ? 1 - n : n;
        handleRect->SetAnchorMin(lo);
        handleRect->SetAnchorMax(hi);
    }
}

}  // namespace vorn::ugui
