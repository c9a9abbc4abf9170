/*
 * Searches the UI tree for the patch window, turns what it finds into a few lines of text and
 * clicks its buttons when the options say so. Frame notes whether a window is there, renders,
 * prints on a change and then presses. No part of the tree is kept between frames: only the last
 * text, the two flags and the press count stay.
 */
#include "app/vorngame/PatchWindowView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "boot/PUIPatchMessageBox.h"
#include "platform/ui/Component.h"
#include "platform/ui/Root.h"
#include "platform/ui/Widgets.h"

namespace VornGame::Player {

namespace {

using namespace vorn::ui;
using vorn::Ref;

// The patch window's main view: the visible component with the status line and the bar.
Component* FindMainView(Component& node) {
    // All three names must be direct children of one component; the search goes depth first and
    // the first match wins.
    if (node.GetChild("processBar") && node.GetChild("tips") && node.GetChild("version")) return &node;
    for (const auto& child : node.Children()) {
        auto* c = dynamic_cast<Component*>(child.Get());
        if (c == nullptr || c->IsDisposed()) continue;
        if (Component* found = FindMainView(*c)) return found;
    }
    return nullptr;
}

VornGame::Loader::PUIPatchMessageBox* FindShownBox(Root& root) {
    for (const auto& child : root.Children())
        if (auto* box = dynamic_cast<VornGame::Loader::PUIPatchMessageBox*>(child.Get()))
            if (box->IsShowing()) return box;
    return nullptr;
}

// The box's text as it shows (empty while the show animation runs).
std::string ShownBoxText(VornGame::Loader::PUIPatchMessageBox& box) {
    if (!box.ContentPane()) return {};
    auto content = box.ContentPane()->GetChild<TextField>("content");
    return content ? content->Text() : std::string();
}

Ref<Button> VisibleButton(Component& view, const char* name) {
    auto button = view.GetChild<Button>(name);
    return button && button->InternalVisible() ? button : Ref<Button>();
}

std::string Bar(const ProgressBar& bar) {
    constexpr int width = 30;
    const double span = bar.Max() - bar.Min();
    // An empty range gives a share of 0 instead of a division by zero. Value 3 in 0..8 gives
    // 0.375, and 11.25 rounds to 11, so 11 '#' and 19 '.' stand before "3/8".
    double share = span > 0 ? (bar.Value() - bar.Min()) / span : 0;
    // The clamp keeps filled in 0..30; a negative count would turn into a huge string length
    // below.
    share = std::clamp(share, 0.0, 1.0);
    const int filled = static_cast<int>(std::lround(share * width));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), '.') + "] " +
           fmt::format("{:g}/{:g}", bar.Value(), bar.Max());
}

}  // namespace

using vorn::Ref;
using namespace vorn::ui;

std::string PatchWindowView::Render() {
    Ref<Root> root = Root::Inst();
    Component* view = FindMainView(*root);
    if (view == nullptr) return {};
    std::string out;
    auto version = view->GetChild<TextField>("version");
    out += "+-- patch window " + std::string(version ? version->Text() : std::string()) + "\n";
    auto tips = view->GetChild<TextField>("tips");
    if (tips && tips->InternalVisible()) out += "| " + tips->Text() + "\n";
    auto bar = view->GetChild<ProgressBar>("processBar");
    if (bar && bar->InternalVisible()) out += "| " + Bar(*bar) + "\n";
    if (VisibleButton(*view, "n72")) out += "| [ " + view->GetChild<Button>("n72")->Title() + " ]\n";
    // The text shows once the box's show animation has ended.
    if (auto* box = FindShownBox(*root); box && !ShownBoxText(*box).empty())
        out += "| message box: " + ShownBoxText(*box) + "  [ OK ]\n";
    out += "+--\n";
    return out;
}

void PatchWindowView::Frame() {
    Ref<Root> root = Root::Inst();
    Component* view = FindMainView(*root);
    windowOpen_ = view != nullptr;
    const std::string frame = Render();
    // An empty frame is stored too, so a window that closes and comes back with the same text is
    // printed again.
    if (frame != last_) {
        last_ = frame;
        if (!frame.empty()) {
            std::fputs(frame.c_str(), stdout);
            std::fflush(stdout);
        }
    }
    if (view == nullptr) return;
    if (options_.autoOk) {
        auto* box = FindShownBox(*root);
        // A text that is not empty also proves that the content pane exists, which the next line
        // relies on.
        if (box != nullptr && !ShownBoxText(*box).empty()) {
            if (auto ok = box->ContentPane()->GetChild<Button>("button_ok")) {
                std::puts("> OK");
                ++okPresses_;
                ok->Click();
            }
        }
    }
    if (options_.pressStart && !startPressed_) {
        if (auto start = VisibleButton(*view, "n72")) {
            std::puts("> Start");
            // Set before the click, so this view presses the start button at most once, whatever
            // the click sets off.
            startPressed_ = true;
            start->Click();
        }
    }
}

}  // namespace VornGame::Player
