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
    for (Ref<engine::Transform> t = GetTransform(); t.Get(); t = t->Parent())
        for (auto& c : t->GetComponents<Canvas>())
            if (c->Enabled()) return c;
    return {};
}

bool Graphic::Raycast(const glm::vec2& screen, const engine::Camera* eventCamera) const {
    auto rt = GetRectTransform();
    return rt && RectGeometry::RectangleContainsScreenPoint(*rt, screen, eventCamera);
}

Image::Image() = default;
Image::~Image() = default;

float Image::PreferredWidth() const { return sprite ? sprite->Rect().width : 0; }
float Image::PreferredHeight() const { return sprite ? sprite->Rect().height : 0; }

void Image::SetNativeSize() {
    auto rt = GetRectTransform();
    if (!rt || !sprite) return;
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, PreferredWidth());
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, PreferredHeight());
}

namespace {

// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c >> 6) != 2) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::string Slice(const std::u32string& cps, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) Encode(cps[i], out);
    return out;
}

}  // namespace

float TextMetrics::Advance(char32_t c, int fontSize) {
    return static_cast<float>(std::max(fontSize, 0)) * (IsWide(c) ? 1.0f : 0.5f);
}

float TextMetrics::LineHeight(int fontSize, float lineSpacing) {
    return 1.2f * static_cast<float>(std::max(fontSize, 0)) * lineSpacing;
}

float TextMetrics::Width(std::string_view utf8, int fontSize) {
    float w = 0;
    for (char32_t c : Decode(utf8)) w += Advance(c, fontSize);
    return w;
}

std::vector<std::string> TextMetrics::Lines(std::string_view utf8, int fontSize, float width, bool wrap) {
    std::vector<std::string> lines;
    if (utf8.empty()) return lines;
    std::u32string all = Decode(utf8);
    size_t start = 0;
    while (true) {
        size_t end = all.find(U'\n', start);
        std::u32string para = all.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start);
        if (!wrap || !(width > 0)) {
            lines.push_back(Slice(para, 0, para.size()));
        } else {
            const float limit = width + 1e-3f;
            size_t lineStart = 0, i = 0;
            long lastSpace = -1;
            float lineWidth = 0;
            while (i < para.size()) {
                char32_t c = para[i];
                float a = Advance(c, fontSize);
                if (lineWidth + a > limit && i > lineStart) {
                    if (c == U' ') {
                        lines.push_back(Slice(para, lineStart, i));
                        lineStart = ++i;
                    } else if (lastSpace >= static_cast<long>(lineStart)) {
                        lines.push_back(Slice(para, lineStart, static_cast<size_t>(lastSpace)));
                        lineStart = static_cast<size_t>(lastSpace) + 1;
                    } else {
                        lines.push_back(Slice(para, lineStart, i));
                        lineStart = i;
                    }
                    lastSpace = -1;
                    lineWidth = 0;
                    for (size_t k = lineStart; k < i; ++k) lineWidth += Advance(para[k], fontSize);
                    continue;
                }
                if (c == U' ') lastSpace = static_cast<long>(i);
                lineWidth += a;
                ++i;
            }
            lines.push_back(Slice(para, lineStart, para.size()));
        }
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    return lines;
}

Text::Text() = default;
Text::~Text() = default;

std::vector<std::string> Text::Lines() const {
    auto rt = GetRectTransform();
    engine::Rect r = rt ? rt->GetRect() : engine::Rect{};
    auto lines = TextMetrics::Lines(text, fontSize, r.width, horizontalOverflow == HorizontalWrapMode::Wrap);
    if (verticalOverflow == VerticalWrapMode::Truncate) {
        float lh = TextMetrics::LineHeight(fontSize, lineSpacing);
        if (lh > 0) {
            auto fit = static_cast<size_t>(std::max(0.0f, std::floor(r.height / lh + 1e-4f)));
            if (lines.size() > fit) lines.resize(fit);
        }
    }
    return lines;
}

float Text::PreferredWidth() const {
    float w = 0;
    for (auto& l : TextMetrics::Lines(text, fontSize, 0, false)) w = std::max(w, TextMetrics::Width(l, fontSize));
    return w;
}

float Text::PreferredHeight() const {
    auto rt = GetRectTransform();
    float width = rt ? rt->GetRect().width : 0;
    auto lines = TextMetrics::Lines(text, fontSize, width, horizontalOverflow == HorizontalWrapMode::Wrap);
    return static_cast<float>(lines.size()) * TextMetrics::LineHeight(fontSize, lineSpacing);
}

}  // namespace vorn::ugui
