#pragma once
// A short tip: Show sets the label's text and runs, in real time (so also while game time is frozen), a fade-in
// of the group with a rise of 50 units over 0.5 s, a hold of 1 s and a fade-out over 1 s; then the group is put
// back (alpha 0, at its starting place) and the object deactivated. A Show while a tip runs puts the running one
// back and ends it before the new one starts, so repeated tips never drift upward.

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/Graphic.h"

class TipText : public vorn::engine::Behaviour {
    VORN_CLASS(TipText, vorn::engine::Behaviour)
public:
    vorn::Ref<vorn::ugui::Text> tipText;
    vorn::Ref<vorn::ugui::CanvasGroup> group;

    // NullReferenceException when either field is missing.
    void Show(const std::string& text);
};
