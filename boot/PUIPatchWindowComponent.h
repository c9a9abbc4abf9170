#pragma once
// The patch window: opened by the kernel event CreatePatchWindow in the
// highest layer, built by its window event from the UI package "PatchWindow",
// and driven only by the patch messages until ChangeToGameScene closes it.

#include <functional>
#include <string>

#include "boot/EventDefines.h"
#include "boot/PUIPatchMessageBox.h"
#include "boot/PatchWindowShared.h"
#include "kernel/AEvent.h"
#include "kernel/Entity.h"
#include "kernel/EntitySystems.h"
#include "platform/bus/MessageBus.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Object.h"
#include "platform/ui/Widgets.h"
#include "windows/PUIEvent.h"

namespace VornGame::Loader {

class PUI;
class PUIComponent;

class PUIType {
public:
    static constexpr const char* PatchWindow = "PatchWindow";
};

class Event_CreatePatchWindow : public AEvent<EventType::CreatePatchWindow> {
    VORN_CLASS(Event_CreatePatchWindow, AEvent<EventType::CreatePatchWindow>)
protected:
    vorn::task::Task<> Run(vorn::Ref<EttScene> scene, EventType::CreatePatchWindow a) override;
};

class PUIPatchWindowEvent : public PUIEvent {
    VORN_CLASS(PUIPatchWindowEvent, PUIEvent)
public:
    vorn::task::Task<vorn::Ref<PUI>> OnCreate(vorn::Ref<PUIComponent> uiComponent, PUILayer uiLayer) override;
    void OnRemove(PUIComponent& uiComponent) override;
};

class PUIPatchWindowComponent : public Entity, public IAwake {
    VORN_CLASS(PUIPatchWindowComponent, Entity)
public:
    PUIPatchWindowComponent() = default;
    ~PUIPatchWindowComponent() override;

    vorn::Ref<PUIPatchMessageBox> messageBox;
    vorn::Ref<vorn::ui::Component> mainView;
    vorn::Ref<vorn::ui::ProgressBar> progressBar;
    vorn::Ref<vorn::ui::TextField> tips;
    vorn::Ref<vorn::ui::Controller> ctrlChannel;
    vorn::Ref<vorn::ui::Controller> ctrlLoading;
    vorn::Ref<vorn::ui::TextField> versionLabel;
    vorn::Ref<vorn::ui::Image> healthTips;
    vorn::bus::ListenerGroup eventGroup;
    // The click handlers of "n72" and "btnPrivacyPolicy": they go with the component.
    vorn::Connection startGameClick;
    vorn::Connection privacyPolicyClick;

    // Removes the listeners of eventGroup and the click handlers with the component.
    void Dispose() override;
};

class PUIPatchWindowComponentSystem {
public:
    class PUIPatchWindowComponentAwakeSystem : public AwakeSystem<PUIPatchWindowComponent> {
        VORN_CLASS(PUIPatchWindowComponentAwakeSystem, AwakeSystem<PUIPatchWindowComponent>)
    protected:
        void Awake(PUIPatchWindowComponent& self) override;
    };

private:
    friend struct PatchWindowTestAccess;
    static void StartGame(PUIPatchWindowComponent& self);
    static void ClickPrivacyPolicy(PUIPatchWindowComponent& self);
    static void OnHandleEventMessage(PUIPatchWindowComponent& self, vorn::bus::Message& message);
    static void ShowMessageBox(PUIPatchWindowComponent& self, std::string msg, std::function<void()> callback);
    static void UpdateVersion(PUIPatchWindowComponent& self);
};

}  // namespace VornGame::Loader
