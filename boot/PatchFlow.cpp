#include "boot/PatchFlow.h"

#include "boot/AssetServices.h"
#include "boot/EventDefines.h"
#include "boot/GlobalSetting.h"
#include "kernel/EventSystem.h"
#include "kernel/Root.h"
#include "platform/assets/AssetSystem.h"
#include "platform/assets/PlayMode.h"
#include "platform/engine/Application.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"
#include "platform/task/Delay.h"
#include "services/Define.h"

template class VornGame::Singleton<VornGame::Loader::PatchFlow>;

namespace VornGame::Loader {

VORN_TYPE(PatchFlow).Field("isDone", &PatchFlow::isDone);

namespace {

using vorn::assets::EOperationStatus;
using vorn::engine::Console;

GlobalSetting& Setting() {
    auto setting = GlobalSetting::Instance();
    if (!setting) throw vorn::NullReferenceException("GlobalSetting is missing from the built-in resources");
    return *setting;
}

const char* Text(const char* english, const char* chinese) { return Setting().isEnglish ? english : chinese; }

}  // namespace

PatchFlow::~PatchFlow() = default;

void PatchFlow::Awake() {
    auto listener = [this](vorn::bus::Message& message) { OnHandleEventMessage(message); };
    _eventGroup.AddListener<UserEventDefine::UserTryInitialize>(listener);
    _eventGroup.AddListener<UserEventDefine::UserBeginDownloadWebFiles>(listener);
    _eventGroup.AddListener<UserEventDefine::UserTryUpdatePackageVersion>(listener);
    _eventGroup.AddListener<UserEventDefine::UserTryUpdatePatchManifest>(listener);
    _eventGroup.AddListener<UserEventDefine::UserTryDownloadWebFiles>(listener);
    _eventGroup.AddListener<PatchEventDefine::PatchDone>(listener);
}

void PatchFlow::Dispose() { _eventGroup.RemoveAllListeners(); }

vorn::task::Task<> PatchFlow::Run() {
    if (_isRun) {
        Console::Warning("补丁更新已经正在进行中!");
        co_return;
    }
    _isRun = true;
    co_await Prepare();
}

vorn::task::Task<> PatchFlow::Prepare() {
    vorn::Ref<PatchFlow> self(this);
    vorn::Ref<vorn::assets::InitializationOperation> operation = co_await InitPackage();
    EventSystem* events = EventSystem::Instance();
    Root* root = Root::Instance();
    if (events == nullptr || root == nullptr)
        throw vorn::NullReferenceException("the patch window needs EventSystem and Root");
    co_await events->PublishAsync(root->Scene(), EventType::CreatePatchWindow{});
    ReportInitialize(*operation);
}

vorn::task::Task<> PatchFlow::RetryInitialize() {
    vorn::Ref<PatchFlow> self(this);
    vorn::Ref<vorn::assets::InitializationOperation> operation = co_await InitPackage();
    ReportInitialize(*operation);
}

void PatchFlow::ReportInitialize(vorn::assets::InitializationOperation& operation) {
    if (operation.Status() == EOperationStatus::Succeed) {
        PatchEventDefine::InitializeSuccess::SendEventMessage();
        if (Setting().useBuildinAssets)
            PatchEventDefine::PatchDone::SendEventMessage();
        else
            UserEventDefine::UserTryUpdatePackageVersion::SendEventMessage();
    } else {
        Console::Warning(operation.Error());
        PatchEventDefine::InitializeFailed::SendEventMessage();
    }
}

vorn::task::Task<vorn::Ref<vorn::assets::InitializationOperation>> PatchFlow::InitPackage() {
    using namespace vorn::assets;
    vorn::Ref<PatchFlow> self(this);
    PatchEventDefine::PatchStatesChange::SendEventMessage(Text("Loading...", "加载资源中..."));
    co_await vorn::task::NextFrame();

    const AssetPlayMode playMode = Setting().playMode;
    Console::Log(vorn::Format("资源系统运行模式：{0}", playMode));

    package = AssetSystem::TryGetPackage(packageName);
    if (!package) {
        package = AssetSystem::CreatePackage(packageName);
        AssetSystem::SetDefaultPackage(package);
    }

    vorn::Ref<InitializationOperation> operation;
    switch (playMode) {
        case AssetPlayMode::EditorSimulate: {
            EditorSimulateModeParameters parameters;
            parameters.simulateContentRoot = EditorSimulateModeHelper::SimulateBuild(packageName);
            operation = package->InitializeAsync(parameters);
            break;
        }
        case AssetPlayMode::Offline: {
            OfflinePlayModeParameters parameters;
            parameters.decryptionServices = vorn::MakeRef<GameDecryptionServices>();
            operation = package->InitializeAsync(parameters);
            break;
        }
        case AssetPlayMode::Host: {
            HostPlayModeParameters parameters;
            parameters.decryptionServices = vorn::MakeRef<GameDecryptionServices>();
            parameters.buildinQueryServices = vorn::MakeRef<GameQueryServices>();
            parameters.deliveryQueryServices = vorn::MakeRef<DefaultDeliveryQueryServices>();
            parameters.remoteServices = vorn::MakeRef<RemoteServices>(GetHostServerURL(), GetHostServerURL());
            operation = package->InitializeAsync(parameters);
            break;
        }
        case AssetPlayMode::Web: {
            if (Core::Define::channel == "wechat") AssetSystem::SetWebFileCacheEnabled(false);
            WebPlayModeParameters parameters;
            parameters.decryptionServices = vorn::MakeRef<GameDecryptionServices>();
            parameters.buildinQueryServices = vorn::MakeRef<GameQueryServices>();
            parameters.remoteServices = vorn::MakeRef<RemoteServices>(GetHostServerURL(), GetHostServerURL());
            operation = package->InitializeAsync(parameters);
            break;
        }
    }
    // An unknown play mode starts nothing, and the start-up cannot go on.
    if (!operation)
        throw vorn::FormatException(
            vorn::Format("{0}: playMode {1} is not a play mode (EditorSimulate 0, Offline 1, Host 2, Web 3)",
                         GlobalSetting::FilePath(), static_cast<int>(playMode)));
    co_await operation;
    co_return operation;
}

vorn::task::Task<> PatchFlow::UpdateVersion() {
    vorn::Ref<PatchFlow> self(this);
    co_await vorn::task::NextFrame();
    auto operation = Package().RequestPackageVersionAsync(true, timeout_);
    co_await operation;
    if (operation->Status() == EOperationStatus::Succeed) {
        packageVersion_ = operation->PackageVersion();
        Console::Log("远端最新版本为: " + *packageVersion_);
        UserEventDefine::UserTryUpdatePatchManifest::SendEventMessage();
    } else {
        Console::Warning(operation->Error());
        PatchEventDefine::PackageVersionUpdateFailed::SendEventMessage();
    }
}

vorn::task::Task<> PatchFlow::UpdateManifest() {
    vorn::Ref<PatchFlow> self(this);
    co_await vorn::task::NextFrame();
    auto operation = Package().UpdatePackageManifestAsync(packageVersion_.value_or(std::string()), true, timeout_);
    co_await operation;
    if (operation->Status() == EOperationStatus::Succeed) {
        UserEventDefine::UserTryDownloadWebFiles::SendEventMessage();
    } else {
        Console::Warning(operation->Error());
        PatchEventDefine::PatchManifestUpdateFailed::SendEventMessage();
    }
}

vorn::task::Task<> PatchFlow::CreateDownloader() {
    vorn::Ref<PatchFlow> self(this);
    co_await vorn::task::NextFrame();
    auto defaultPackage = vorn::assets::AssetSystem::DefaultPackage();
    if (!defaultPackage) throw vorn::NullReferenceException("the asset system has no default package");
    downloader = defaultPackage->CreateResourceDownloader(10, 3, timeout_);
    const int totalCount = downloader->TotalDownloadCount();
    if (totalCount > 0) {
        Console::Log(vorn::Format("有{0}个资源需要更新！", totalCount));
        UserEventDefine::UserBeginDownloadWebFiles::SendEventMessage();
    } else {
        Console::Log("没有可更新的资源!");
        PatchEventDefine::PatchStatesChange::SendEventMessage(
            Text("Clean up unused cache files", "清理未使用的缓存文件！"));
        co_await Package().ClearUnusedCacheFilesAsync();
        PatchEventDefine::PatchDone::SendEventMessage();
    }
}

vorn::task::Task<> PatchFlow::BeginDownload() {
    vorn::Ref<PatchFlow> self(this);
    co_await vorn::task::NextFrame();
    vorn::Ref<vorn::assets::ResourceDownloader> current = downloader;
    if (!current) throw vorn::NullReferenceException("no downloader was created");
    current->OnDownloadErrorCallback = &PatchEventDefine::WebFileDownloadFailed::SendEventMessage;
    current->OnDownloadProgressCallback = &PatchEventDefine::DownloadProgressUpdate::SendEventMessage;
    current->BeginDownload();
    co_await current;
    if (current->Status() == EOperationStatus::Succeed) PatchEventDefine::PatchDone::SendEventMessage();
}

void PatchFlow::OnHandleEventMessage(vorn::bus::Message& message) {
    const vorn::rt::Type* type = message.GetType();
    if (type == vorn::rt::TypeOf<UserEventDefine::UserTryInitialize>()) {
        RetryInitialize().Forget();
    } else if (type == vorn::rt::TypeOf<UserEventDefine::UserBeginDownloadWebFiles>()) {
        BeginDownload().Forget();
    } else if (type == vorn::rt::TypeOf<UserEventDefine::UserTryUpdatePackageVersion>()) {
        UpdateVersion().Forget();
    } else if (type == vorn::rt::TypeOf<UserEventDefine::UserTryUpdatePatchManifest>()) {
        UpdateManifest().Forget();
    } else if (type == vorn::rt::TypeOf<UserEventDefine::UserTryDownloadWebFiles>()) {
        CreateDownloader().Forget();
    } else if (type == vorn::rt::TypeOf<PatchEventDefine::PatchDone>()) {
        PatchEventDefine::PatchStatesChange::SendEventMessage(Text("Resource update completed", "资源更新已完成！"));
        isDone = true;
    } else {
        throw vorn::NotImplementedException(type->FullName());
    }
}

std::string PatchFlow::GetHostServerURL() const {
    using vorn::engine::Application;
    using vorn::engine::RuntimePlatform;
    const std::string host = Core::Define::IsEditor ? std::string(GlobalSetting::LocalCdnUrl) : Setting().CDNUrl();
    const RuntimePlatform platform = Application::Platform();
    const char* folder = "/pc/";
    if (platform == RuntimePlatform::Android)
        folder = "/android/";
    else if (platform == RuntimePlatform::IPhonePlayer)
        folder = "/iphone/";
    else if (platform == RuntimePlatform::WebGLPlayer)
        folder = "/webgl/";
    std::string version;
    if (platform == RuntimePlatform::Android)
        version = Application::Version();
    else
        version = Core::Define::IsEditor ? std::string("simulate") : "v" + Application::Version();
    return host + "/cdn/" + Core::Define::channel + folder + version;
}

vorn::assets::ResourcePackage& PatchFlow::Package() const {
    if (!package) throw vorn::NullReferenceException("the package is not initialised");
    return *package;
}

}  // namespace VornGame::Loader
