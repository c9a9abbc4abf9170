#pragma once
// The root object: the top of the UI tree, sized to the stage (the engine's
// screen) divided by the content scale factor. Windows are shown on it; a modal layer lies
// under the topmost modal window.

#include "platform/ui/Component.h"

namespace vorn::ui {

class Graph;
class Window;

class Root : public Component {
    VORN_CLASS(Root, Component)
public:
    // The root, created on first use (and again after Shutdown).
    static Ref<Root> Inst();
    // Disposes the root and everything on it.
    static void Shutdown();

    // Scale so that the design resolution fits the stage; MatchWidthOrHeight
    // takes the smaller of the two ratios.
    void SetContentScaleFactor(int designWidth, int designHeight,
                               ScreenMatchMode mode = ScreenMatchMode::MatchWidthOrHeight);
    float ContentScaleFactor() const { return scale_; }
    // The stage is the engine's screen, in pixels; a change of resolution is
    // picked up at the next frame (or at once by SyncStage).
    float StageWidth() const { return stageWidth_; }
    float StageHeight() const { return stageHeight_; }
    static void SyncStage();

    void ShowWindow(Window& win);
    void HideWindow(Window& win);
    void HideWindowImmediately(Window& win);

    bool HasModalWindow() const;
    // The layer under the topmost modal window (none before one was shown).
    const Ref<Graph>& ModalLayer() const { return modalLayer_; }

protected:
    void ChildrenChanged() override;

private:
    friend class Window;
    Root();
    void ApplyScale();
    void RefreshModalLayer();
    float stageWidth_ = 0, stageHeight_ = 0;
    int designWidth_ = 0, designHeight_ = 0;
    ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float scale_ = 1;
    Ref<Graph> modalLayer_;
    bool refreshing_ = false;
};

}  // namespace vorn::ui
