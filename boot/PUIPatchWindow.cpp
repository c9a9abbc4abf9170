/*
 * Runs the patch window as engine behaviours on one scene object. UIPanel creates the toolkit
 * view, and PUIPatchWindow.Start fetches it, looks up its widgets and then subscribes to the patch
 * messages. Status texts and closing are handled here; the other messages go to
 * HandleSharedMessage, which the entity-based window uses too. OnDestroy of each behaviour undoes
 * its own part, the listeners or the view.
 */
#include "boot/PUIPatchWindow.h"

#include "boot/EventDefines.h"
#include "boot/PatchWindowShared.h"
#include "platform/ui/Root.h"
#include "platform/ui/UIPackage.h"

namespace VornGame::Loader {

VORN_TYPE(UIPanel)
    .Field("packagePath", &UIPanel::packagePath)
    .Field("packageName", &UIPanel::packageName)
    .Field("componentName", &UIPanel::componentName);
VORN_TYPE(PUIPatchWindow);

// --- panel ------------------------------------------------------------------

void UIPanel::Awake() { UI(); }

// Called from Awake and again by PUIPatchWindow.Start; the cached view makes the second call
// return the same object. After a failure ui_ is still none, so a later call tries again.
vorn::Ref<vorn::ui::Component> UIPanel::UI() {
    if (ui_) return ui_;
    // The package has to be registered before an object can be created from it; an empty path
    // means it is registered elsewhere.
    if (!packagePath.empty()) vorn::ui::UIPackage::AddPackage(packagePath);
    ui_ = vorn::RefCast<vorn::ui::Component>(vorn::ui::UIPackage::CreateObject(packageName, componentName));
    if (!ui_) throw vorn::NullReferenceException("UIPanel: no component " + packageName + "/" + componentName);
    vorn::ui::Root::Inst()->AddChild(ui_);
    return ui_;
}

void UIPanel::OnDestroy() {
    if (ui_) ui_->Dispose();
    ui_ = nullptr;
}

// --- window -----------------------------------------------------------------

void PUIPatchWindow::Awake() { vorn::engine::Object::DontDestroyOnLoad(this); }

// Needs a UIPanel on the same scene object and throws without one.
void PUIPatchWindow::Start() {
    _messageBox = vorn::MakeRef<PUIPatchMessageBox>();
    auto panel = GetComponent<UIPanel>();
    if (!panel) throw vorn::NullReferenceException("PUIPatchWindow needs a UIPanel on its scene object");
    _mainView = panel->UI();
    detail::ChildAs<vorn::ui::Button>(*_mainView, "n72")->onClick().Set([] {
        SceneEventDefine::ChangeToGameScene::SendEventMessage();
    });
    _tips = detail::ChildAs<vorn::ui::TextField>(*_mainView, "tips");
    _progressBar = detail::ChildAs<vorn::ui::ProgressBar>(*_mainView, "processBar");
    _progressBar->SetMax(100);
    _progressBar->SetValue(0);
    _ctrl_channel = detail::ControllerOf(*_mainView, "channel");
    _ctrl_loading = detail::ControllerOf(*_mainView, "loading");
    detail::SelectChannelPage(_ctrl_channel.Get());
    // Page 1 stays selected until a LoadSceneProgressUpdate of 1 or more selects page 0.
    _ctrl_loading->SetSelectedIndex(1);
    _healtyTips = detail::ChildAs<vorn::ui::Image>(*_mainView, "n71");
    _healtyTips->SetVisible(!detail::IsEnglish());
    UpdateVersion();
    // Comes last, so the message box and widgets exist before the first message can arrive.
    detail::AddPatchWindowListeners(_eventGroup, [this](vorn::bus::Message& m) { OnHandleEventMessage(m); });
}

// The listener captures a plain this, so it must be gone before the window is.
void PUIPatchWindow::OnDestroy() { _eventGroup.RemoveAllListeners(); }

void PUIPatchWindow::OnHandleEventMessage(vorn::bus::Message& message) {
    // Keeps the window alive to the end of the handler, even if a message leads to its
    // destruction.
    vorn::Ref<PUIPatchWindow> hold(this);
    const vorn::rt::Type* type = message.GetType();
    if (type == vorn::rt::TypeOf<PatchEventDefine::PatchStatesChange>()) {
        if (_tips) _tips->SetText(static_cast<PatchEventDefine::PatchStatesChange&>(message).Tips);
        return;
    }
    if (type == vorn::rt::TypeOf<SceneEventDefine::ChangeToGameScene>()) {
        // Takes the UIPanel along, whose OnDestroy disposes the view.
        vorn::engine::Object::Destroy(GetSceneObject());
        return;
    }
    detail::HandleSharedMessage(
        {_progressBar.Get(), _tips.Get(), _ctrl_loading.Get(),
         [this](std::string msg, std::function<void()> cb) { _messageBox->Show(std::move(msg), std::move(cb)); },
         [this] { UpdateVersion(); }},
        message);
}

void PUIPatchWindow::UpdateVersion() {
    if (!_versionLabel && _mainView) _versionLabel = _mainView->GetChild<vorn::ui::TextField>("version");
    if (!_versionLabel) throw vorn::NullReferenceException("the patch window has no text field version");
    _versionLabel->SetText(PatchWindowText::VersionLabel());
}

}  // namespace VornGame::Loader
