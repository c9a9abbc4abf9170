#pragma once
// Buttons and progress bars: components whose named children show their state.

#include <string>

#include "platform/ui/Component.h"
#include "platform/ui/EventListener.h"

namespace vorn::ui {

// A child named "title" shows the title.
class Button : public Component {
    VORN_CLASS(Button, Component)
public:
    Button();

    const std::string& Title() const { return title_; }
    void SetTitle(std::string title);
    std::string Text() const override { return title_; }
    void SetText(std::string text) override { SetTitle(std::move(text)); }

    EventListener& onClick() { return *onClick_; }
    // A click as the player would make it: runs the click listeners unless
    // the button is disposed or hidden.
    void Click();

    void Dispose() override;
    // Raised once, when the button is disposed (before its click listeners are cleared).
    Event<>& OnDisposed() { return onDisposed_; }
    // The "title" child takes the title once children exist.
    void ConstructFromChildren();

private:
    std::string title_;
    Ref<EventListener> onClick_;
    Event<> onDisposed_;
};

// A child named "bar" is as wide as the value's share of [min, max] of its full width.
class ProgressBar : public Component {
    VORN_CLASS(ProgressBar, Component)
public:
    double Value() const { return value_; }
    void SetValue(double v);
    double Min() const { return min_; }
    void SetMin(double v);
    double Max() const { return max_; }
    void SetMax(double v);

    // Records the "bar" child and its full width.
    void ConstructFromChildren();

private:
    void Update();
    double value_ = 50, min_ = 0, max_ = 100;
    Ref<Object> bar_;
    float barMaxWidth_ = 0;
};

}  // namespace vorn::ui
