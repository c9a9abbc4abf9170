#pragma once
// The immediate-mode GUI. After the late update the engine runs OnGui() of
// every started, active and enabled behaviour; what they draw is recorded as
// the frame's labels (GUI coordinates: pixels, origin top left), which stay
// readable until the next pass.

#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Rect.h"

namespace vorn::engine {

struct GuiStyleState {
    Color textColor = Color::Black();
};

// A label style. Font size 0 means the default size.
struct GuiStyle {
    GuiStyleState normal;
    int fontSize = 0;
};

struct GuiLabel {
    Rect position;
    std::string text;
    Color textColor;
    int fontSize = 0;
};

class Gui {
public:
    // Outside the GUI pass a label is refused (logged) and not recorded.
    static void Label(const Rect& position, const std::string& text, const GuiStyle& style);
    static void Label(const Rect& position, const std::string& text);
    // The labels of the last pass, in drawing order.
    static const std::vector<GuiLabel>& Labels();

    // Engine side.
    static void BeginPass();
    static void EndPass();
    static void Reset();
};

}  // namespace vorn::engine
