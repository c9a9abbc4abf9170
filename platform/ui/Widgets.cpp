/*
 * Keeps a button's title and a progress bar's width in step with their named children, which
 * ConstructFromChildren has to find first for the bar to move.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>

namespace vorn::ui {

Button::Button() : onClick_(MakeRef<EventListener>(this, "onClick")) {}

void Button::SetTitle(std::string title) {
    title_ = std::move(title);
    if (auto t = GetChild("title")) t->SetText(title_);
}

void Button::ConstructFromChildren() {
    if (auto t = GetChild("title")) {
        // A title set before the children existed wins over the child's text; an empty one takes
        // that text.
        if (title_.empty())
            title_ = t->Text();
        else
            t->SetText(title_);
    }
}

void Button::Click() {
    if (IsDisposed() || !InternalVisible()) return;
    Ref<Object> self(this);
    onClick_->Call();
}

void Button::Dispose() {
    if (IsDisposed()) return;
    Ref<Object> self(this);
    Component::Dispose();
    onDisposed_.RaiseAndClear();
    // Listeners often hold the window that holds this button.
    onClick_->Clear();
}

void ProgressBar::SetValue(double v) {
    value_ = v;
    Update();
}

void ProgressBar::SetMin(double v) {
    min_ = v;
    Update();
}

void ProgressBar::SetMax(double v) {
    max_ = v;
    Update();
}

void ProgressBar::ConstructFromChildren() {
    bar_ = GetChild("bar");
    // Measured before Update first resizes the bar.
    barMaxWidth_ = bar_ ? bar_->Width() : 0;
    Update();
}

void ProgressBar::Update() {
    if (!bar_) return;
    // An empty or reversed range gives 0; value 50 in [0, 100] gives half of barMaxWidth_.
    double share = max_ > min_ ? std::clamp((value_ - min_) / (max_ - min_), 0.0, 1.0) : 0.0;
    bar_->SetSize(static_cast<float>(barMaxWidth_ * share), bar_->Height());
}

}  // namespace vorn::ui
