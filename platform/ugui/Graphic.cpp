/*
 * Measures and breaks text with fixed metrics, gives sprites and texts the sizes that layout asks
 * for, and tests screen points against a graphic's rectangle. Text is decoded from UTF-8 one code
 * point at a time, and ForEachLine does the line breaking for drawing lines, counting them and
 * finding the widest, so these results agree with each other. Text passes in its current
 * rectangle, so its lines and preferred height change when the rectangle is resized.
 */
#include "platform/ugui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/JsonMath.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/RectGeometry.h"

using vorn::engine::RequiredComponentAttribute;

VORN_TYPE(vorn::ugui::Graphic)
    .Attr<RequiredComponentAttribute>(vorn::rt::TypeOf<vorn::engine::RectTransform>())
    .Field("color", &vorn::ugui::Graphic::color)
    .Field("raycastTarget", &vorn::ugui::Graphic::raycastTarget);
VORN_TYPE(vorn::ugui::Image).Field("preserveAspect", &vorn::ugui::Image::preserveAspect);
VORN_TYPE(vorn::ugui::Text)
    .Field("text", &vorn::ugui::Text::text)
    .Field("font", &vorn::ugui::Text::font)
    .Field("fontSize", &vorn::ugui::Text::fontSize)
    .Field("lineSpacing", &vorn::ugui::Text::lineSpacing)
    .Field("alignment", &vorn::ugui::Text::alignment)
    .Field("horizontalOverflow", &vorn::ugui::Text::horizontalOverflow)
    .Field("verticalOverflow", &vorn::ugui::Text::verticalOverflow);

namespace vorn::ugui {

using engine::RectTransform;

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

Ref<RectTransform> Graphic::GetRectTransform() const { return RefCast<RectTransform>(GetTransform()); }

Ref<Canvas> Graphic::GetCanvas() const {
    // Starts at the graphic's own object, and passes over a disabled canvas to look for an enabled
    // one further up.
    for (Ref<engine::Transform> t = GetTransform(); t.Get(); t = t->Parent())
        for (auto& c : t->GetComponents<Canvas>())
            if (c->Enabled()) return c;
    return {};
}

bool Graphic::Raycast(const glm::vec2& screen, const engine::Camera* eventCamera) const {
    auto rt = GetRectTransform();
    // Only the rectangle is tested; raycastTarget, the enabled state and canvas groups are left to
    // the caller.
    return rt && RectGeometry::RectangleContainsScreenPoint(*rt, screen, eventCamera);
}

Image::Image() = default;
Image::~Image() = default;

float Image::PreferredWidth() const { return sprite ? sprite->Rect().width : 0; }
float Image::PreferredHeight() const { return sprite ? sprite->Rect().height : 0; }

void Image::SetNativeSize() {
    auto rt = GetRectTransform();
    // Without a sprite the size is left alone; the preferred sizes would otherwise shrink the
    // rectangle to 0.
    if (!rt || !sprite) return;
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, PreferredWidth());
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, PreferredHeight());
}

namespace {

// The code point at s[i] (a malformed byte counts as U+FFFD), moving i past it.
char32_t Next(std::string_view s, size_t& i) {
    // Needs i < s.size(). The lead byte gives the length, 0 for a stray continuation byte. For E2
    // 82 AC the length is 3 and cp goes 0x2, 0x82, 0x20AC.
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text fails here, before the loop could read past the
    // view.
    bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((c >> 6) != 2) ok = false;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
        // Just one byte is passed, whatever length the lead byte promised, so a good character
        // right after it is still decoded and callers' loops always advance.
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(len);
    return cp;
}

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

float WidthOf(std::string_view s, size_t from, size_t to, int fontSize) {
    float w = 0;
    // Next moves i itself. It checks against the end of s, not `to`, so `to` must fall between
    // characters.
    for (size_t i = from; i < to;) w += TextMetrics::Advance(Next(s, i), fontSize);
    return w;
}

// Calls emit(line) for every laid-out line, as views into the text (no allocation).
template <class Emit>
void ForEachLine(std::string_view s, int fontSize, float width, bool wrap, Emit&& emit) {
    if (s.empty()) return;
    const bool wrapping = wrap && width > 0;
    // The small slack keeps rounding from breaking a line that exactly fills the width, as when a
    // fitter has set the rectangle to the text's own preferred width.
    const float limit = width + 1e-3f;
    size_t paraStart = 0;
    while (true) {
        size_t feed = s.find('\n', paraStart);
        size_t paraEnd = feed == std::string_view::npos ? s.size() : feed;
        if (!wrapping) {
            emit(s.substr(paraStart, paraEnd - paraStart));
        } else {
            size_t lineStart = paraStart, i = paraStart, lastSpace = std::string_view::npos;
            float lineWidth = 0;
            while (i < paraEnd) {
                size_t at = i;
                char32_t c = Next(s, i);
                float a = TextMetrics::Advance(c, fontSize);
                // With at > lineStart a line takes at least one character, even one wider than the
                // limit, so the loop cannot stall. Take "ab cd" at font size 10 and width 20: d
                // would reach 25, so "ab" is emitted, lineStart becomes 3 and d is read again
                // after c.
                if (lineWidth + a > limit && at > lineStart) {
                    if (c == U' ') {
                        emit(s.substr(lineStart, at - lineStart));
                        lineStart = i;  // the space goes with the break
                    } else if (lastSpace != std::string_view::npos && lastSpace >= lineStart) {
                        emit(s.substr(lineStart, lastSpace - lineStart));
                        lineStart = lastSpace + 1;
                        i = at;  // the character is laid out again on the new line
                    } else {
                        emit(s.substr(lineStart, at - lineStart));
                        lineStart = i = at;
                    }
                    lastSpace = std::string_view::npos;
                    // Characters from lineStart up to i are already on the new line, so their
                    // width is carried over: 5 for the c in that example, 0 after a break at a
                    // space.
                    lineWidth = WidthOf(s, lineStart, i, fontSize);
                    continue;
                }
                if (c == U' ') lastSpace = at;
                lineWidth += a;
            }
            // Runs for an empty paragraph too, so blank lines take up height: "ab\n" gives "ab"
            // and an empty line.
            emit(s.substr(lineStart, paraEnd - lineStart));
        }
        if (feed == std::string_view::npos) break;
        paraStart = feed + 1;
    }
}

}  // namespace

float TextMetrics::Advance(char32_t c, int fontSize) {
    // A negative font size counts as 0, so an advance is never negative.
    return static_cast<float>(std::max(fontSize, 0)) * (IsWide(c) ? 1.0f : 0.5f);
}

float TextMetrics::LineHeight(int fontSize, float lineSpacing) {
    return 1.2f * static_cast<float>(std::max(fontSize, 0)) * lineSpacing;
}

// A line feed is measured here like any narrow character, so text with several lines has to be
// split first, as WidestLine does.
float TextMetrics::Width(std::string_view utf8, int fontSize) { return WidthOf(utf8, 0, utf8.size(), fontSize); }

std::vector<std::string> TextMetrics::Lines(std::string_view utf8, int fontSize, float width, bool wrap) {
    std::vector<std::string> lines;
    ForEachLine(utf8, fontSize, width, wrap, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

int TextMetrics::LineCount(std::string_view utf8, int fontSize, float width, bool wrap) {
    int n = 0;
    ForEachLine(utf8, fontSize, width, wrap, [&](std::string_view) { ++n; });
    return n;
}

float TextMetrics::WidestLine(std::string_view utf8, int fontSize) {
    float w = 0;
    // Measured without wrapping, so the result does not depend on the current rectangle.
    ForEachLine(utf8, fontSize, 0, false, [&](std::string_view line) { w = std::max(w, Width(line, fontSize)); });
    return w;
}

Text::Text() = default;
Text::~Text() = default;

std::vector<std::string> Text::Lines() const {
    auto rt = GetRectTransform();
    engine::Rect r = rt ? rt->GetRect() : engine::Rect{};
    auto lines = TextMetrics::Lines(text, fontSize, r.width, horizontalOverflow == HorizontalWrapMode::Wrap);
    if (verticalOverflow == VerticalWrapMode::Truncate) {
        float lh = TextMetrics::LineHeight(fontSize, lineSpacing);
        // A zero or negative line height skips truncation, which also avoids dividing by zero.
        if (lh > 0) {
            // At font size 14 and spacing 1 a line is 16.8 high, so a height of 50 fits 2 lines.
            // The 1e-4 keeps the third line at 50.4 if the division lands just under 3, and the
            // max keeps a negative height from being cast to a huge count.
            auto fit = static_cast<size_t>(std::max(0.0f, std::floor(r.height / lh + 1e-4f)));
            if (lines.size() > fit) lines.resize(fit);
        }
    }
    return lines;
}

float Text::PreferredWidth() const { return TextMetrics::WidestLine(text, fontSize); }

float Text::PreferredHeight() const {
    auto rt = GetRectTransform();
    float width = rt ? rt->GetRect().width : 0;
    // Counts lines before any truncation, so a fitter can grow the rectangle to hold them all.
    int lines = TextMetrics::LineCount(text, fontSize, width, horizontalOverflow == HorizontalWrapMode::Wrap);
    return static_cast<float>(lines) * TextMetrics::LineHeight(fontSize, lineSpacing);
}

}  // namespace vorn::ugui
