#pragma once
// Controls: buttons and sliders. A control takes input while it is active,
// enabled, interactable and no canvas group above it forbids interaction.

#include <glm/glm.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ConfiguredEvent.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Enum.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/PointerEvent.h"

namespace vorn::ugui {

class Selectable : public engine::Behaviour {
    VORN_CLASS(Selectable, engine::Behaviour)
public:
    Selectable();
    ~Selectable() override;

    bool interactable = true;
    Ref<Graphic> targetGraphic;

    bool IsInteractable() const;
};

// Clicked by a pointer press and release over it (or by Press).
class Button : public Selectable, public IPointerClickHandler {
    VORN_CLASS(Button, Selectable)
public:
    Button();
    ~Button() override;

    engine::ConfiguredEvent<> onClick;

    // Invokes onClick when the button is active and interactable.
    void Press();
    void OnPointerClick(PointerEvent& e) override;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
VORN_ENUM(SliderDirection, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

// A value between minValue and maxValue, shown by stretching fillRect and
// placing handleRect along the direction (their anchors follow the value).
class Slider : public Selectable {
    VORN_CLASS(Slider, Selectable)
public:
    Slider();
    ~Slider() override;

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    // As the scene sets it; SetValue clamps, rounds and tells onValueChanged.
    float value = 0;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<engine::RectTransform> fillRect;
    Ref<engine::RectTransform> handleRect;
    engine::ConfiguredEvent<float> onValueChanged;

    // Raises onValueChanged when the value changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // 0 to 1 along the range (0 for an empty range).
    float NormalizedValue() const;
    void SetNormalizedValue(float v);

protected:
    void OnEnable() override;

private:
    float Clamped(float v) const;
    void UpdateVisuals();
};

}  // namespace vorn::ugui
