#include "windows/PUIWindowBase.h"

#include <glm/vec2.hpp>

#include "platform/ui/Tween.h"

namespace VornGame::Loader {

VORN_TYPE(PUIWindowBase);

PUIWindowBase::PUIWindowBase(vorn::Ref<vorn::ui::Component> view, bool showModal, bool showAnim) : _showAnim(showAnim) {
    SetContentPane(std::move(view));
    Center();
    SetModal(showModal);
}

vorn::ui::EventListener& PUIWindowBase::onShown() {
    if (_onShown.Get() == nullptr) _onShown = vorn::MakeRef<vorn::ui::EventListener>(this, "onShown");
    return *_onShown;
}

void PUIWindowBase::OnShown() {
    Window::OnShown();
    if (_onShown.Get() != nullptr) _onShown->Call();
}

void PUIWindowBase::DoShowAnimation() {
    if (!_showAnim) {
        OnShown();
        return;
    }
    SetScale(0.8f, 0.8f);
    // Grows about its middle.
    SetPivot(0.5f, 0.5f);
    // The tween holds the window, and so does its completion; it stops without completing when the window
    // is disposed.
    vorn::Ref<PUIWindowBase> self(this);
    TweenScale(glm::vec2(1.0f, 1.0f), 0.3f, vorn::ui::EaseType::BackOut)->OnComplete([self] { self->OnShown(); });
}

}  // namespace VornGame::Loader
