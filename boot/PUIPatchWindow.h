#pragma once
// The scene-placed patch window: the same window without the entity tree,
// on a scene object that also carries the toolkit panel showing the package's
// "Main" object. Nothing creates it; a scene places it.

#include "boot/PUIPatchMessageBox.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/Behaviour.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Widgets.h"

namespace VornGame::Loader {

// The toolkit panel: an engine component that shows one component of a
// registered UI package on the toolkit's root while it lives. With
// `packagePath` set it first registers that package from the built-in
// resources.
class UIPanel : public vorn::engine::Behaviour {
    VORN_CLASS(UIPanel, vorn::engine::Behaviour)
public:
    std::string packagePath;
    std::string packageName;
    std::string componentName;

    // The shown object; created on first use.
    vorn::Ref<vorn::ui::Component> UI();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    vorn::Ref<vorn::ui::Component> ui_;
};

class PUIPatchWindow : public vorn::engine::Behaviour {
    VORN_CLASS(PUIPatchWindow, vorn::engine::Behaviour)
public:
    vorn::Ref<PUIPatchMessageBox> _messageBox;
    vorn::Ref<vorn::ui::Component> _mainView;
    vorn::Ref<vorn::ui::ProgressBar> _progressBar;
    vorn::Ref<vorn::ui::TextField> _tips;
    vorn::Ref<vorn::ui::Controller> _ctrl_channel;
    vorn::Ref<vorn::ui::Controller> _ctrl_loading;
    vorn::Ref<vorn::ui::TextField> _versionLabel;
    vorn::Ref<vorn::ui::Image> _healtyTips;
    vorn::bus::ListenerGroup _eventGroup;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnHandleEventMessage(vorn::bus::Message& message);
    void UpdateVersion();
};

}  // namespace VornGame::Loader
