/*
 * Brings the application up in one chain of tasks: StartSequence runs Steps and records whatever
 * it throws. Steps sets up the kernel and the platform services, adds the singletons, waits for
 * patching, loads the string tables and has CodeLoader load and start the hot-update module. Each
 * stage uses what earlier ones made, so the order matters. The outcome is kept in handedOver_ and
 * startFailure_, of which one run sets at most one.
 */
#include "boot/Boot.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "boot/AnalyticsHelper.h"
#include "boot/AssemblyHelper.h"
#include "boot/CodeLoader.h"
#include "boot/GlobalSetting.h"
#include "boot/LocalizationBundleLoader.h"
#include "boot/PatchFlow.h"
#include "kernel/EttScene.h"
#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/KernelStartup.h"
#include "kernel/Logger.h"
#include "kernel/ObjectPool.h"
#include "kernel/Root.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/l10n/Localization.h"
#include "platform/pool/Pool.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Module.h"
#include "platform/task/Delay.h"
#include "platform/task/WhenAll.h"
#include "platform/ui/Root.h"
#include "platform/ui/UIPackage.h"
#include "services/AssetManager.h"
#include "windows/PUIComponent.h"
#include "windows/PUIEventSystem.h"
#include "windows/PUIManager.h"

namespace VornGame::Loader {

VORN_TYPE(Boot);

const vorn::engine::ResetHook Boot::resetHook_([] {
    handedOver_ = false;
    startFailure_ = nullptr;
});
VORN_TYPE(ApplicationQuit);

namespace {

GlobalSetting& Setting() {
    auto setting = GlobalSetting::Instance();
    if (!setting)
        throw vorn::IOException("the build settings asset " + GlobalSetting::FilePath() +
                                " is missing from the built-in resources");
    return *setting;
}

const vorn::rt::Module& FrameworkModule(const char* name) {
    const vorn::rt::Module* module = vorn::rt::FindModule(name);
    if (module == nullptr) throw vorn::NullReferenceException(std::string("module not loaded: ") + name);
    return *module;
}

}  // namespace

void Boot::Awake() {
    using vorn::engine::Application;
    using vorn::engine::Screen;
    Application::SetTargetFrameRate(60);
    Screen::SetSleepTimeout(Screen::kNeverSleep);
    Application::SetRunInBackground(true);
    vorn::engine::Object::DontDestroyOnLoad(this);
}

void Boot::Start() { StartSequence().Forget(); }

vorn::task::Task<> Boot::StartSequence() {
    try {
        co_await Steps();
    } catch (...) {
        startFailure_ = std::current_exception();
        throw;
    }
}

vorn::task::Task<> Boot::Steps() {
    Initialize();

    // These need the World that Initialize set up, and they come before the steps below that reach
    // them through Instance().
    World::AddSingleton<Core::AssetManager>();
    World::AddSingleton<PUIManager>();
    World::AddSingleton<PUIEventSystem>();
    World::AddSingleton<PatchFlow>();

    Root::Instance()->Scene()->AddComponent<PUIComponent>();

    co_await PatchFlow::Instance()->Run();
    // Loads the string tables a first time, so that texts are there while patching may still be
    // going on; the wait below goes by isDone, not by Run having returned.
    co_await LoadSettings();
    co_await vorn::task::WaitUntil([] { return PatchFlow::Instance() != nullptr && PatchFlow::Instance()->isDone; });
    // Loaded again because patching may have brought newer tables than those read above.
    co_await LoadSettings();

    vorn::l10n::LocalizationManager::SetCurrentLanguage(Setting().isEnglish ? "English" : "Chinese");

    // Start reads the assets that this call stores, so it has to finish first. If either throws,
    // handedOver_ stays false.
    co_await CodeLoader::LoadCodeAsync();
    CodeLoader::Start();
    handedOver_ = true;
}

void Boot::Initialize() {
    World::Initialize();

    KernelStartup::AddSingletons();

    // Only the two framework modules are registered here; CodeLoader::Start adds the hot-update
    // module's types once it is loaded.
    EventSystem::Instance()->Add(
        AssemblyHelper::GetAssemblyTypes({&FrameworkModule("VornGame.Core"), &FrameworkModule("VornGame.Loader")}));

    AnalyticsHelper::Initialize();

    // The message bus is ready from process start: it has nothing to initialise.
    vorn::pool::PoolSystem::Initialize();
    vorn::assets::AssetSystem::Initialize(30);

    vorn::ui::Root::Inst()->SetContentScaleFactor(720, 1280, vorn::ui::ScreenMatchMode::MatchWidthOrHeight);
    vorn::ui::UIConfig::unloadBundleOnRemove = false;
    // Read once for both the branch and the font, so the two agree: true gives "en" with the Latin
    // font, false gives "zh-CN" with "GameFontCN".
    const bool isEnglish = Setting().isEnglish;
    vorn::ui::UIPackage::SetBranch(isEnglish ? "en" : "zh-CN");
    vorn::ui::UIConfig::defaultFont = isEnglish ? "HVD Fonts - MikadoBlack" : "GameFontCN";
    vorn::ui::UIConfig::modalLayerColor.a = 0.8f;

    // Added before the first LoadSettings, which Steps calls after Initialize.
    vorn::l10n::LocalizationManager::AddBundleResourceManager(vorn::MakeRef<LocalizationBundleLoader>());
}

// Both loads are handed to WhenAll together, so neither may rely on the other having finished.
// PUIManager must already be added.
vorn::task::Task<> Boot::LoadSettings() {
    std::vector<vorn::task::Task<>> loads;
    loads.push_back(LocalizationBundleLoader::LoadSettings());
    loads.push_back(PUIManager::Instance()->LoadLocalization());
    co_await vorn::task::WhenAll(std::move(loads));
}

void ApplicationQuit::Awake() { vorn::engine::Object::DontDestroyOnLoad(this); }

void ApplicationQuit::OnApplicationQuit() {
    // An error while shutting down is printed and not passed on, so quitting continues; the flush
    // writes the text out before the process ends.
    try {
        vorn::assets::AssetSystem::DestroyAll();
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        std::fflush(stdout);
    }
}

}  // namespace VornGame::Loader
