/*
 * Holds the one root of the UI tree, fits it to the screen and shows windows on it. Inst fills a
 * static slot on demand and Shutdown empties it. ApplyScale sets the size at creation, on a new
 * design resolution, and when SyncStage finds that the screen has changed. ChildrenChanged leads
 * to RefreshModalLayer, which puts the modal layer back in place.
 */
#include "platform/ui/Root.h"

#include <algorithm>

#include "platform/engine/Application.h"
#include "platform/ui/Object.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Window.h"

namespace vorn::ui {

namespace {
Ref<Root>& Slot() {
    static Ref<Root> root;
    return root;
}
}  // namespace

Root::Root() {
    SetName("Root");
    SetSceneObjectName("Root");
    ApplyScale();
}

Ref<Root> Root::Inst() {
    auto& r = Slot();
    if (!r) {
        r = AdoptRef(new Root());
        detail::EnsureUIFrameHook();
    }
    return r;
}

void Root::Shutdown() {
    // The slot is emptied before Dispose, so code run by the disposal cannot get the dying root
    // from Inst.
    auto r = std::move(Slot());
    Slot() = nullptr;
    if (r) r->Dispose();
}

void Root::SetContentScaleFactor(int designWidth, int designHeight, ScreenMatchMode mode) {
    designWidth_ = designWidth;
    designHeight_ = designHeight;
    matchMode_ = mode;
    ApplyScale();
}

void Root::SyncStage() {
    auto& r = Slot();
    if (!r) return;
    if (r->stageWidth_ != static_cast<float>(engine::Screen::Width()) ||
        r->stageHeight_ != static_cast<float>(engine::Screen::Height()))
        r->ApplyScale();
}

void Root::ApplyScale() {
    stageWidth_ = static_cast<float>(engine::Screen::Width());
    stageHeight_ = static_cast<float>(engine::Screen::Height());
    scale_ = 1;
    if (designWidth_ > 0 && designHeight_ > 0 && stageWidth_ > 0 && stageHeight_ > 0) {
        float sx = stageWidth_ / static_cast<float>(designWidth_);
        float sy = stageHeight_ / static_cast<float>(designHeight_);
        switch (matchMode_) {
            case ScreenMatchMode::MatchWidthOrHeight:
                scale_ = std::min(sx, sy);
                break;
            case ScreenMatchMode::MatchWidth:
                scale_ = sx;
                break;
            case ScreenMatchMode::MatchHeight:
                scale_ = sy;
                break;
        }
    }
    // With a 1920x1080 design on a 960x1080 screen the ratios are 0.5 and 1; the smaller one gives
    // scale 0.5 and a root of 1920x2160.
    SetSize(stageWidth_ / scale_, stageHeight_ / scale_);
    if (modalLayer_) modalLayer_->SetSize(Width(), Height());
}

void Root::ShowWindow(Window& win) {
    Ref<Window> keep(&win);
    win.Init();
    if (!win.ContentPane()) throw InvalidOperationException("window '" + win.Name() + "' has no content pane");
    // Must be read before AddChild: a window already on the root is added again but not animated
    // again.
    bool wasShowing = win.Parent() == this;
    AddChild(keep);
    if (!wasShowing) win.DoShowAnimation();
}

void Root::HideWindow(Window& win) { win.Hide(); }

void Root::HideWindowImmediately(Window& win) {
    if (win.Parent() != this) return;
    Ref<Window> keep(&win);
    RemoveChild(win);
    win.OnHide();
}

bool Root::HasModalWindow() const {
    for (auto& c : Children())
        if (auto* w = dynamic_cast<Window*>(c.Get()); w && w->Modal()) return true;
    return false;
}

void Root::ChildrenChanged() { RefreshModalLayer(); }

void Root::RefreshModalLayer() {
    // Moving the layer changes the children too; the flag stops a nested call through
    // ChildrenChanged.
    if (refreshing_ || IsDisposed()) return;
    refreshing_ = true;
    // The layer comes out before the search so that it cannot shift the index. For A, modal B, C
    // the index is 1, and inserting there puts the layer between A and B.
    if (modalLayer_ && modalLayer_->Parent() == this) RemoveChild(*modalLayer_);
    int top = -1;
    for (int i = NumChildren() - 1; i >= 0 && top < 0; --i)
        if (auto* w = dynamic_cast<Window*>(Children()[static_cast<std::size_t>(i)].Get()); w && w->Modal()) top = i;
    if (top >= 0) {
        if (!modalLayer_) {
            modalLayer_ = MakeRef<Graph>();
            modalLayer_->SetName("ModalLayer");
        }
        modalLayer_->SetSize(Width(), Height());
        modalLayer_->SetFillColor(UIConfig::modalLayerColor);
        AddChildAt(modalLayer_, top);
    }
    refreshing_ = false;
}

}  // namespace vorn::ui
