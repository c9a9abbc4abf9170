/*
 * Opens, feeds and closes the patch window of the entity tree. The kernel event asks PUIHelper for
 * the window, PUIPatchWindowEvent.OnCreate loads the UI package and builds the view, and the
 * component's Awake system binds the widgets and subscribes to the bus. From then on messages
 * arrive in OnHandleEventMessage, which closes the window on ChangeToGameScene and passes nearly
 * all the rest to HandleSharedMessage. The text and detail helpers here are shared with the
 * scene-placed window, so a change to them alters both.
 */
#include "boot/PUIPatchWindowComponent.h"

#include <algorithm>
#include <cfloat>
#include <exception>

#include "boot/CodeLoader.h"
#include "boot/GlobalSetting.h"
#include "boot/PatchWindowShared.h"
#include "kernel/EttScene.h"
#include "kernel/Root.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/Application.h"
#include "platform/rt/Format.h"
#include "platform/ui/UIPackage.h"
#include "services/Define.h"
#include "windows/PUI.h"
#include "windows/PUIComponent.h"
#include "windows/PUIEventSystem.h"
#include "windows/PUIHelper.h"
#include "windows/PUIManager.h"

namespace VornGame::Loader {

VORN_TYPE(Event_CreatePatchWindow).Attr<EventAttribute>(SceneType::Process);
// The same string is the key of this window event, the name of the UI package and the key in
// PUIComponent's UIs, so these must change together.
VORN_TYPE(PUIPatchWindowEvent).Attr<PUIEventAttribute>(std::string(PUIType::PatchWindow));
VORN_TYPE(PUIPatchWindowComponent);
VORN_TYPE(PUIPatchWindowComponentSystem::PUIPatchWindowComponentAwakeSystem);

// --- texts ------------------------------------------------------------------

namespace PatchWindowText {

// Divides by 1024 * 1024 and keeps one decimal: 1572864 bytes give "1.5". With atLeastOneTenth,
// 10000 bytes give "0.1" instead of "0.0", and so do 0 bytes.
std::string MB(std::int64_t bytes, bool atLeastOneTenth) {
    float mb = static_cast<float>(bytes) / 1048576.0f;
    if (atLeastOneTenth) mb = std::clamp(mb, 0.1f, FLT_MAX);
    return vorn::Format("{0:F1}", mb);
}

// Uses the lower limit of 0.1, so a tiny update is not announced as 0.0MB; 3 files of 2097152
// bytes in total end in "大小2.0MB".
std::string FoundUpdateFiles(std::int32_t totalCount, std::int64_t totalSizeBytes) {
    return vorn::Format("发现可更新资源{0}个，大小{1}MB", totalCount, MB(totalSizeBytes, true));
}

// Sizes have no lower limit here, so a download starts at 0.0MB. With 3 of 10 files and 1572864 of
// 10485760 bytes the text is "3/10 1.5MB/10.0MB".
std::string DownloadProgress(std::int32_t current, std::int32_t total, std::int64_t currentBytes,
                             std::int64_t totalBytes) {
    return vorn::Format("{0}/{1} {2}MB/{3}MB", current, total, MB(currentBytes, false), MB(totalBytes, false));
}

std::string VersionLabel() {
    const std::string shortForm = "v " + vorn::engine::Application::Version();
    auto package = vorn::assets::AssetSystem::TryGetPackage("DefaultPackage");
    if (!package) return shortForm;
    // The label is also written while the window is being set up, so a package that throws here
    // must not stop the window from opening.
    try {
        std::string version = package->GetPackageVersion();
        // An empty version is what a package reports before its initialisation succeeded.
        if (version.empty()) return shortForm;
        return shortForm + "." + version;
    } catch (const std::exception&) {
        return shortForm;
    }
}

}  // namespace PatchWindowText

namespace detail {

// Chooses by exact type, which is what makes the static_casts valid. Returns false for messages it
// leaves to the caller, such as PatchStatesChange and ChangeToGameScene. The widget pointers may
// be null, but both callbacks must be set, since they are called unchecked.
bool HandleSharedMessage(PatchWindowWidgets w, vorn::bus::Message& message) {
    const vorn::rt::Type* type = message.GetType();
    if (type == vorn::rt::TypeOf<PatchEventDefine::InitializeSuccess>()) {
        w.updateVersion();
    } else if (type == vorn::rt::TypeOf<PatchEventDefine::InitializeFailed>()) {
        // The box keeps this function as its OK action, so the retry message goes out only when
        // the player clicks.
        w.showMessageBox("资源包初始化失败!", &UserEventDefine::UserTryInitialize::SendEventMessage);
    } else if (type == vorn::rt::TypeOf<PatchEventDefine::FoundUpdateFiles>()) {
        auto& m = static_cast<PatchEventDefine::FoundUpdateFiles&>(message);
        w.showMessageBox(PatchWindowText::FoundUpdateFiles(m.TotalCount, m.TotalSizeBytes),
                         &UserEventDefine::UserBeginDownloadWebFiles::SendEventMessage);
    } else if (type == vorn::rt::TypeOf<PatchEventDefine::DownloadProgressUpdate>()) {
        auto& m = static_cast<PatchEventDefine::DownloadProgressUpdate&>(message);
        if (w.progressBar) {
            // The bar counts files, not bytes. Its maximum is set with each message because the
            // bar changes scale: 100 at set-up, the file count here, 1 while a scene loads.
            w.progressBar->SetMax(m.TotalDownloadCount);
            w.progressBar->SetValue(m.CurrentDownloadCount);
        }
        if (w.tips)
            w.tips->SetText(PatchWindowText::DownloadProgress(m.CurrentDownloadCount, m.TotalDownloadCount,
                                                              m.CurrentDownloadSizeBytes, m.TotalDownloadSizeBytes));
    } else if (type == vorn::rt::TypeOf<PatchEventDefine::PackageVersionUpdateFailed>()) {
        w.showMessageBox("资源检测失败, 请检查网络状态。",
                         &UserEventDefine::UserTryUpdatePackageVersion::SendEventMessage);
    } else if (type == vorn::rt::TypeOf<PatchEventDefine::PatchManifestUpdateFailed>()) {
        w.showMessageBox("资源列表更新失败, 请检查网络状态。",
                         &UserEventDefine::UserTryUpdatePatchManifest::SendEventMessage);
    } else if (type == vorn::rt::TypeOf<PatchEventDefine::WebFileDownloadFailed>()) {
        auto& m = static_cast<PatchEventDefine::WebFileDownloadFailed&>(message);
        w.showMessageBox("文件下载失败 : " + m.FileName, &UserEventDefine::UserTryDownloadWebFiles::SendEventMessage);
    } else if (type == vorn::rt::TypeOf<SceneEventDefine::LoadSceneProgressUpdate>()) {
        auto& m = static_cast<SceneEventDefine::LoadSceneProgressUpdate&>(message);
        if (w.progressBar) {
            w.progressBar->SetMax(1);
            w.progressBar->SetValue(m.progress);
        }
        if (m.progress >= 1 && w.ctrlLoading) w.ctrlLoading->SetSelectedIndex(0);
    } else if (type == vorn::rt::TypeOf<PatchEventDefine::PatchDone>()) {
        // Fills the bar on whatever scale it has: if no file was downloaded the maximum is still
        // the 100 from set-up, so the value becomes 100.
        if (w.progressBar) w.progressBar->SetValue(w.progressBar->Max());
        w.updateVersion();
    } else {
        return false;
    }
    return true;
}

// Registers one listener for each message type the windows react to. A new message needs a line
// here as well as a branch in a handler, or it never reaches the window. The group remembers the
// listeners, so the owner can drop them together.
void AddPatchWindowListeners(vorn::bus::ListenerGroup& group, const vorn::bus::Listener& listener) {
    group.AddListener<PatchEventDefine::InitializeSuccess>(listener);
    group.AddListener<PatchEventDefine::InitializeFailed>(listener);
    group.AddListener<PatchEventDefine::PatchStatesChange>(listener);
    group.AddListener<PatchEventDefine::FoundUpdateFiles>(listener);
    group.AddListener<PatchEventDefine::DownloadProgressUpdate>(listener);
    group.AddListener<PatchEventDefine::PackageVersionUpdateFailed>(listener);
    group.AddListener<PatchEventDefine::PatchManifestUpdateFailed>(listener);
    group.AddListener<PatchEventDefine::WebFileDownloadFailed>(listener);
    group.AddListener<PatchEventDefine::PatchDone>(listener);
    group.AddListener<SceneEventDefine::LoadSceneProgressUpdate>(listener);
    group.AddListener<SceneEventDefine::ChangeToGameScene>(listener);
}

// Selects page 1 for the channel "wechat" and page 0 for every other value; a null controller is
// ignored.
void SelectChannelPage(vorn::ui::Controller* ctrlChannel) {
    if (ctrlChannel) ctrlChannel->SetSelectedIndex(Core::Define::channel == "wechat" ? 1 : 0);
}

}  // namespace detail

// --- opening and closing ----------------------------------------------------

vorn::task::Task<> Event_CreatePatchWindow::Run(vorn::Ref<EttScene> scene, EventType::CreatePatchWindow) {
    co_await PUIHelper::Create(scene.Get(), PUIType::PatchWindow, PUILayer::High);
}

// Builds in a fixed order: package, view, PUI entity, component. The parameter is a Ref held by
// the coroutine, so the PUIComponent stays alive while the package loads.
vorn::task::Task<vorn::Ref<PUI>> PUIPatchWindowEvent::OnCreate(vorn::Ref<PUIComponent> uiComponent, PUILayer uiLayer) {
    if (!uiComponent) throw vorn::NullReferenceException("the scene has no PUIComponent");
    // A second window of the type would never be recorded, yet its listeners would answer every patch
    // message: refuse it before anything is built (checked again after the package load).
    auto refuseSecond = [&] {
        if (uiComponent->UIs.contains(PUIType::PatchWindow))
            throw vorn::InvalidOperationException("the patch window is open already");
    };
    refuseSecond();
    PUIManager* manager = PUIManager::Instance();
    if (manager == nullptr) throw vorn::NullReferenceException("PUIManager is not added");
    co_await manager->AddPackageAsync(PUIType::PatchWindow);
    // Another call may have opened the window while this one was suspended in the package load, so
    // the first check no longer holds.
    refuseSecond();
    auto view = vorn::RefCast<vorn::ui::Component>(vorn::ui::UIPackage::CreateObject(PUIType::PatchWindow, "Main"));
    if (!view) throw vorn::NullReferenceException("PatchWindow/Main could not be created");
    PUIEventSystem::Instance()->GetLayer(uiLayer)->AddChild(view);
    vorn::Ref<PUI> ui =
        uiComponent->AddChild<PUI, std::string, vorn::Ref<vorn::ui::Component>>(PUIType::PatchWindow, view);
    // The component's Awake reads the view through its PUI parent, so the PUI must already hold
    // the view at this point.
    ui->AddComponent<PUIPatchWindowComponent>();
    co_return ui;
}

// Undoes OnCreate in reverse. The window must still be recorded in the PUIComponent when this
// runs, because it is looked up there; otherwise it throws.
void PUIPatchWindowEvent::OnRemove(PUIComponent& uiComponent) {
    vorn::Ref<PUI> ui = PUIComponentSystem::Get(uiComponent, PUIType::PatchWindow);
    if (!ui) throw vorn::NullReferenceException("no open window PatchWindow");
    vorn::Ref<vorn::ui::Component> view = ui->View();
    if (view) {
        view->RemoveFromParent();
        view->Dispose();
    }
    // Released after the view, which was created from this package; it also runs when there is no
    // view left.
    PUIManager::Instance()->RemovePackage(PUIType::PatchWindow);
}

// --- the component ----------------------------------------------------------

PUIPatchWindowComponent::~PUIPatchWindowComponent() = default;

void PUIPatchWindowComponent::Dispose() {
    // Keeps the object alive through its own disposal, in case Entity::Dispose drops the last
    // other reference.
    vorn::Ref<PUIPatchWindowComponent> self(this);
    // Goes first, because the listeners hold a plain pointer to this component and must not be
    // called once it is being taken down.
    eventGroup.RemoveAllListeners();
    // A view that outlives the component (a window not closed through its event) must not reach it.
    startGameClick.Disconnect();
    privacyPolicyClick.Disconnect();
    Entity::Dispose();
}

// Binds the view's children by name, sets the starting state and subscribes last, so that no
// message meets a half-built window. Throws if the parent is not a PUI or has no view.
void PUIPatchWindowComponentSystem::PUIPatchWindowComponentAwakeSystem::Awake(PUIPatchWindowComponent& self) {
    self.messageBox = vorn::MakeRef<PUIPatchMessageBox>();
    PUI* ui = self.GetParent<PUI>();
    if (ui == nullptr) throw vorn::NullReferenceException("PUIPatchWindowComponent needs a PUI parent");
    self.mainView = ui->View();
    if (!self.mainView) throw vorn::NullReferenceException("the patch window has no view");
    self.mainView->MakeFullScreen();

    // Each handler replaces the button's others and lives as long as the component's connection to it: a
    // Ref in the handler would keep the view and the component alive through each other.
    PUIPatchWindowComponent* owner = &self;
    auto& startClick = detail::ChildAs<vorn::ui::Button>(*self.mainView, "n72")->onClick();
    startClick.Clear();
    self.startGameClick = startClick.Connect([owner] { StartGame(*owner); });
    auto& privacyClick = detail::ChildAs<vorn::ui::Button>(*self.mainView, "btnPrivacyPolicy")->onClick();
    privacyClick.Clear();
    self.privacyPolicyClick = privacyClick.Connect([owner] { ClickPrivacyPolicy(*owner); });
    self.tips = detail::ChildAs<vorn::ui::TextField>(*self.mainView, "tips");
    self.tips->SetText("Loading...");
    self.progressBar = detail::ChildAs<vorn::ui::ProgressBar>(*self.mainView, "processBar");
    self.progressBar->SetMax(100);
    self.progressBar->SetValue(0);
    self.ctrlChannel = detail::ControllerOf(*self.mainView, "channel");
    self.ctrlLoading = detail::ControllerOf(*self.mainView, "loading");
    detail::SelectChannelPage(self.ctrlChannel.Get());
    // Page 1 is the loading state; HandleSharedMessage selects page 0 once scene progress reaches
    // 1.
    self.ctrlLoading->SetSelectedIndex(1);
    self.healthTips = detail::ChildAs<vorn::ui::Image>(*self.mainView, "n71");
    self.healthTips->SetVisible(!detail::IsEnglish());
    UpdateVersion(self);
    // A plain pointer: the listeners go with the component (Dispose), never after it.
    PUIPatchWindowComponent* target = &self;
    detail::AddPatchWindowListeners(self.eventGroup,
                                    [target](vorn::bus::Message& m) { OnHandleEventMessage(*target, m); });
}

// The message is delivered before this returns, so OnHandleEventMessage starts closing the window
// while the button's click is still being handled.
void PUIPatchWindowComponentSystem::StartGame(PUIPatchWindowComponent&) {
    SceneEventDefine::ChangeToGameScene::SendEventMessage();
}

void PUIPatchWindowComponentSystem::ClickPrivacyPolicy(PUIPatchWindowComponent&) { CodeLoader::ShowPrivacyPolicy(); }

void PUIPatchWindowComponentSystem::OnHandleEventMessage(PUIPatchWindowComponent& self, vorn::bus::Message& message) {
    // Closing the window below can dispose the component; this reference keeps self valid until
    // the handler returns.
    vorn::Ref<PUIPatchWindowComponent> hold(&self);
    // The callbacks capture self by reference, which is enough because they are used only during
    // this call.
    detail::PatchWindowWidgets widgets{
        self.progressBar.Get(), self.tips.Get(), self.ctrlLoading.Get(),
        [&self](std::string msg, std::function<void()> cb) { ShowMessageBox(self, std::move(msg), std::move(cb)); },
        [&self] { UpdateVersion(self); }};
    const vorn::rt::Type* type = message.GetType();
    // Status texts are not shown in this window: the tips field keeps "Loading..." until the first
    // DownloadProgressUpdate overwrites it.
    if (type == vorn::rt::TypeOf<PatchEventDefine::PatchStatesChange>()) return;
    if (type == vorn::rt::TypeOf<SceneEventDefine::ChangeToGameScene>()) {
        // The box is a window of its own and not a child of mainView, so removing the view would
        // leave it on screen.
        if (self.messageBox) {
            self.messageBox->RemoveFromParent();
            self.messageBox->Dispose();
        }
        Root* root = Root::Instance();
        // This handler is synchronous and cannot await the removal, so the task is started and
        // left to finish by itself. Without a Root the window stays open.
        if (root != nullptr) PUIHelper::Remove(root->Scene(), PUIType::PatchWindow).Forget();
        return;
    }
    detail::HandleSharedMessage(std::move(widgets), message);
}

// Moves text and action into the single box, so a later message replaces what an earlier one
// stored.
void PUIPatchWindowComponentSystem::ShowMessageBox(PUIPatchWindowComponent& self, std::string msg,
                                                   std::function<void()> callback) {
    if (!self.messageBox) throw vorn::NullReferenceException("the patch window has no message box");
    self.messageBox->Show(std::move(msg), std::move(callback));
}

// Looks the label up on the first call and keeps it. Runs at set-up, after InitializeSuccess and
// after PatchDone, the moments at which the package version may have changed.
void PUIPatchWindowComponentSystem::UpdateVersion(PUIPatchWindowComponent& self) {
    if (!self.versionLabel && self.mainView)
        self.versionLabel = self.mainView->GetChild<vorn::ui::TextField>("version");
    if (!self.versionLabel) throw vorn::NullReferenceException("the patch window has no text field version");
    self.versionLabel->SetText(PatchWindowText::VersionLabel());
}

}  // namespace VornGame::Loader
