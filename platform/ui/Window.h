#pragma once
// A window: a content pane shown on the root, optionally modal. Show runs
// OnInit once before the first show, then the show animation hook, whose
// default runs OnShown at once; Hide runs the hide animation hook, whose
// default hides at once and runs OnHide.

#include "platform/ui/Component.h"

namespace vorn::ui {

class Window : public Component {
    VORN_CLASS(Window, Component)
public:
    Window();

    const Ref<Component>& ContentPane() const { return contentPane_; }
    // The window takes the pane's size.
    void SetContentPane(Ref<Component> pane);

    bool Modal() const { return modal_; }
    void SetModal(bool modal);
    bool IsShowing() const { return Parent() != nullptr; }
    bool Inited() const { return inited_; }

    // InvalidOperationException when no content pane exists after OnInit.
    void Show();
    void Hide();
    void HideImmediately();
    // Runs OnInit once.
    void Init();

    void Dispose() override;

protected:
    friend class Root;
    virtual void OnInit() {}
    virtual void OnShown() {}
    virtual void OnHide() {}
    virtual void DoShowAnimation() { OnShown(); }
    virtual void DoHideAnimation() { HideImmediately(); }

private:
    Ref<Component> contentPane_;
    bool modal_ = false;
    bool inited_ = false;
};

}  // namespace vorn::ui
