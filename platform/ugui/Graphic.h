#pragma once
// Graphics: what a canvas draws (headless: nothing is drawn) and what pointer
// raycasts hit. A graphic is hit where its rectangle covers the point, when
// it is active and enabled, a raycast target, and no canvas group above it
// stops raycasts; its colour and alpha play no part.

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/assets/AssetObjects.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Enum.h"
#include "platform/ugui/Layout.h"

namespace vorn::engine {
class Camera;
}

namespace vorn::ugui {

class Canvas;

class Graphic : public engine::Behaviour {
    VORN_CLASS(Graphic, engine::Behaviour)
public:
    Graphic();
    ~Graphic() override;

    engine::Color color = engine::Color::White();
    bool raycastTarget = true;

    Ref<engine::RectTransform> GetRectTransform() const;
    // The nearest enabled canvas on its object or above it; none outside canvases.
    Ref<Canvas> GetCanvas() const;
    // Whether the screen point, seen through the camera (none: overlay), lies on it.
    virtual bool Raycast(const glm::vec2& screen, const engine::Camera* eventCamera) const;
};

// A sprite (or a plain rectangle of its colour without one).
class Image : public Graphic, public ILayoutElement {
    VORN_CLASS(Image, Graphic)
public:
    Image();
    ~Image() override;

    Ref<assets::Sprite> sprite;
    bool preserveAspect = false;

    // The sprite's size in pixels; 0 without a sprite.
    float PreferredWidth() const override;
    float PreferredHeight() const override;
    // Sizes the rectangle to the sprite.
    void SetNativeSize();
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
VORN_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter,
          LowerRight)
enum class HorizontalWrapMode { Wrap, Overflow };
VORN_ENUM(HorizontalWrapMode, Wrap, Overflow)
enum class VerticalWrapMode { Truncate, Overflow };
VORN_ENUM(VerticalWrapMode, Truncate, Overflow)

// Deterministic text metrics: fonts are names only. A character advances half
// the font size, an East Asian wide character the whole font size; a line is
// 1.2 × font size × line spacing high. Lines break at line feeds and, when
// wrapping, before the word that would pass the width (a word longer than the
// width breaks between characters).
struct TextMetrics {
    static float Advance(char32_t c, int fontSize);
    static float LineHeight(int fontSize, float lineSpacing);
    static float Width(std::string_view utf8, int fontSize);
    // width <= 0 or !wrap: only line feeds break. Lines keep the text's bytes.
    static std::vector<std::string> Lines(std::string_view utf8, int fontSize, float width, bool wrap);
    // The same without making the lines.
    static int LineCount(std::string_view utf8, int fontSize, float width, bool wrap);
    static float WidestLine(std::string_view utf8, int fontSize);
};

class Text : public Graphic, public ILayoutElement {
    VORN_CLASS(Text, Graphic)
public:
    Text();
    ~Text() override;

    std::string text;
    std::string font = "Arial.ttf";
    int fontSize = 14;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

    // The lines as laid out in the current rectangle (wrapped to its width
    // when wrapping; only those that fit its height when truncating).
    std::vector<std::string> Lines() const;
    // The widest line, unwrapped.
    float PreferredWidth() const override;
    // Every line (wrapped to the current width when wrapping) × line height.
    float PreferredHeight() const override;
};

}  // namespace vorn::ugui
