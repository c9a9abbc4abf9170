/*
 * Hands showing and hiding to Root, which calls back into the window's hooks; a parent is what
 * counts as showing, and under a parent other than Root the window is simply removed.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Root.h"

namespace vorn::ui {

Window::Window() = default;

void Window::SetContentPane(Ref<Component> pane) {
    // Setting the same pane again leaves it in place.
    if (contentPane_ == pane) return;
    if (contentPane_) RemoveChild(*contentPane_);
    contentPane_ = std::move(pane);
    if (contentPane_) {
        AddChildAt(contentPane_, 0);
        SetSize(contentPane_->Width(), contentPane_->Height());
    }
}

void Window::SetModal(bool modal) {
    modal_ = modal;
    if (IsShowing()) Root::Inst()->ChildrenChanged();
}

void Window::Init() {
    if (inited_) return;
    inited_ = true;
    OnInit();
}

void Window::Show() {
    CheckAlive();
    Root::Inst()->ShowWindow(*this);
}

void Window::Hide() {
    if (IsShowing()) DoHideAnimation();
}

void Window::HideImmediately() {
    if (auto* root = dynamic_cast<Root*>(Parent()))
        root->HideWindowImmediately(*this);
    else if (Parent())
        RemoveFromParent();
}

void Window::Dispose() {
    if (IsDisposed()) return;
    // Keeps the window alive while Component::Dispose runs, even if that drops the last other
    // reference.
    Ref<Object> self(this);
    contentPane_ = nullptr;
    Component::Dispose();
}

}  // namespace vorn::ui
