/*
 * Records the labels drawn between BeginPass and EndPass in one shared list. BeginPass empties the
 * list and EndPass only closes it, so the labels can be read until the next pass begins.
 */
#include "platform/engine/Gui.h"

#include "platform/rt/Console.h"

namespace vorn::engine {
namespace {

struct GuiState {
    std::vector<GuiLabel> labels;
    bool inPass = false;
};

GuiState& S() {
    // Never deleted, so destructors of other statics can still use it at exit.
    static auto* s = new GuiState();
    return *s;
}

}  // namespace

void Gui::Label(const Rect& position, const std::string& text, const GuiStyle& style) {
    auto& s = S();
    if (!s.inPass) {
        Console::Error("GUI labels can only be drawn from OnGui.");
        return;
    }
    s.labels.push_back(GuiLabel{position, text, style.normal.textColor, style.fontSize});
}

void Gui::Label(const Rect& position, const std::string& text) { Label(position, text, GuiStyle{}); }

const std::vector<GuiLabel>& Gui::Labels() { return S().labels; }

void Gui::BeginPass() {
    S().labels.clear();
    S().inPass = true;
}
void Gui::EndPass() { S().inPass = false; }
void Gui::Reset() { S() = GuiState{}; }

}  // namespace vorn::engine
