#pragma once
// Base of pop-up windows for game code: the view as content pane, centred,
// optionally modal, optionally scaling in from 0.8 over 0.3 s when shown;
// the "onShown" listeners run once the window has been shown.

#include "platform/rt/Ref.h"
#include "platform/ui/Component.h"
#include "platform/ui/EventListener.h"
#include "platform/ui/Window.h"

namespace VornGame::Loader {

class PUIWindowBase : public vorn::ui::Window {
    VORN_CLASS(PUIWindowBase, vorn::ui::Window)
public:
    PUIWindowBase(vorn::Ref<vorn::ui::Component> view, bool showModal, bool showAnim);

    // Created on first read.
    vorn::ui::EventListener& onShown();

protected:
    void OnShown() override;
    void DoShowAnimation() override;

private:
    vorn::Ref<vorn::ui::EventListener> _onShown;
    bool _showAnim;
};

}  // namespace VornGame::Loader
