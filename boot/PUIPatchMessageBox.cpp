/*
 * Shows a text and runs one stored action on OK. Show stores both, the opening tween ends in
 * OnShown, which fills the text field, and OnHide clears everything for the next use.
 */
#include "boot/PUIPatchMessageBox.h"

#include "platform/ui/Component.h"
#include "platform/ui/Tween.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"

namespace VornGame::Loader {

VORN_TYPE(PUIPatchMessageBox);

void PUIPatchMessageBox::Show(std::string content, std::function<void()> clickOK) {
    _contentText = std::move(content);
    _clickOK = std::move(clickOK);
    Window::Show();
}

void PUIPatchMessageBox::OnInit() {
    auto pane = vorn::RefCast<vorn::ui::Component>(vorn::ui::UIPackage::CreateObject("PatchWindow", "MessageBox"));
    if (!pane) throw vorn::NullReferenceException("PatchWindow/MessageBox is not a component");
    SetContentPane(pane);
    Center();
    SetModal(true);
    _content = pane->GetChild<vorn::ui::TextField>("content");
    auto ok = pane->GetChild<vorn::ui::Button>("button_ok");
    if (!ok) throw vorn::NullReferenceException("PatchWindow/MessageBox has no button button_ok");
    _okClick = ok->onClick().Connect([this] { OnClickOk(); });
}

// Grows the box from a tenth of its size about its centre; the text appears only once the tween
// completes.
void PUIPatchMessageBox::DoShowAnimation() {
    SetScale(0.1f, 0.1f);
    SetPivot(0.5f, 0.5f);
    // The tween's callback holds this reference, so the box cannot be freed before the animation
    // has completed.
    vorn::Ref<PUIPatchMessageBox> self(this);
    TweenScale({1.0f, 1.0f}, 0.3f, vorn::ui::EaseType::BackOut)->OnComplete([self] { self->OnShown(); });
}

void PUIPatchMessageBox::OnShown() {
    if (_content) _content->SetText(_contentText);
}

void PUIPatchMessageBox::OnClickOk() {
    // The action sends its message synchronously; the box hides only after every listener ran.
    if (_clickOK) {
        // Runs a copy, because a listener that shows or hides the box replaces _clickOK while the
        // action is still executing.
        auto action = _clickOK;
        action();
    }
    Hide();
}

void PUIPatchMessageBox::OnHide() {
    if (_content) _content->SetText("");
    _clickOK = nullptr;
    _contentText.clear();
}

}  // namespace VornGame::Loader
