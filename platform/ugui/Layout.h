#pragma once
// Layout: components that know the size they prefer (texts, images) and
// content size fitters that size their rectangle to it. Fitters are applied
// every frame with the canvas layout, and at once by ForceRebuildLayoutImmediate.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Enum.h"

namespace vorn::ugui {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual float PreferredWidth() const = 0;
    virtual float PreferredHeight() const = 0;
    virtual float MinWidth() const { return 0; }
    virtual float MinHeight() const { return 0; }
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };
VORN_ENUM(FitMode, Unconstrained, MinSize, PreferredSize)

// Sets its rectangle's width and/or height to the size the layout elements
// on its object ask for (keeping the anchors); width first, since a wrapped
// text's height depends on it.
class ContentSizeFitter : public engine::Behaviour {
    VORN_CLASS(ContentSizeFitter, engine::Behaviour)
public:
    ContentSizeFitter();
    ~ContentSizeFitter() override;

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayoutHorizontal();
    void SetLayoutVertical();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class Layout {
public:
    // The largest preferred (min) size of the enabled layout elements on the
    // rectangle's object; 0 when it has none.
    static float GetPreferredWidth(const engine::RectTransform& rect);
    static float GetPreferredHeight(const engine::RectTransform& rect);
    static float GetMinWidth(const engine::RectTransform& rect);
    static float GetMinHeight(const engine::RectTransform& rect);
    // Applies the content size fitters of the rectangle and everything below
    // it, children first, skipping inactive objects.
    static void ForceRebuildLayoutImmediate(engine::RectTransform& rect);
    // Engine side: every enabled fitter, deepest first (each frame).
    static void ApplyContentSizeFitters();
};

}  // namespace vorn::ugui
