#pragma once
// A stepping engine with the kernel singletons, the framework's and this
// binary's types registered, the UI toolkit scaled for a 1080 x 2340 screen
// (safe area 1080 x 2200, content scale 1.5), and "DefaultPackage" built from
// tests/fixtures/windows/content and initialised offline. Then AssetManager,
// PUIManager and PUIEventSystem are added and the Process scene gets its
// PUIComponent, as the boot sequence does.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "kernel/EngineLogger.h"
#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/KernelStartup.h"
#include "kernel/Logger.h"
#include "kernel/ObjectPool.h"
#include "kernel/Root.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"
#include "platform/assets/AssetSystem.h"
#include "platform/assets/Hashing.h"
#include "platform/engine/Application.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Module.h"
#include "platform/task/Task.h"
#include "platform/ui/Loader.h"
#include "platform/ui/Root.h"
#include "platform/ui/UIPackage.h"
#include "services/AssetManager.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/UiToolkitReset.h"
#include "tools/vorn-pack/PackBuilder.h"
#include "windows/PUIComponent.h"
#include "windows/PUIEventSystem.h"
#include "windows/PUIManager.h"
#include "windows/PUITextureLoader.h"

namespace WindowsTests {

// Types of this namespace are registered only by the tests that need them.
inline bool RegularType(const vorn::rt::Type* t) { return t->FullName().rfind("WindowsTests.Later.", 0) != 0; }

inline VornGame::EventSystem::TypeMap ModuleTypes(const char* module, bool regular) {
    VornGame::EventSystem::TypeMap map;
    const vorn::rt::Module* m = vorn::rt::FindModule(module);
    if (m == nullptr) ADD_FAILURE() << "module not loaded: " << module;
    if (m == nullptr) return map;
    for (const vorn::rt::Type* t : m->Types())
        if (RegularType(t) == regular) map.emplace(t->FullName(), t);
    return map;
}

// The error a faulted task holds, rethrown as T; fails the test for another kind.
template <class T, class Task>
std::string FailureText(const Task& task) {
    EXPECT_TRUE(task.IsFaulted());
    try {
        task.GetResult();
    } catch (const T& e) {
        return e.Message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected error: " << vorn::ExceptionText(e);
    }
    return {};
}

// The inner error of a vorn::Exception, rethrown as T.
template <class T>
bool InnerIs(const vorn::Exception& e) {
    try {
        if (e.InnerException()) std::rethrow_exception(e.InnerException());
    } catch (const T&) {
        return true;
    } catch (...) {
    }
    return false;
}

class WindowsFixture : public vorn::test::EngineFixture {
protected:
    static constexpr const char* Package = "DefaultPackage";

    void SetUp() override {
        EngineFixture::SetUp();
        ResetToolkit();
        vorn::engine::Screen::SetResolution(1080, 2340);
        vorn::engine::Screen::SetSafeArea({0, 60, 1080, 2200});
        vorn::ui::Root::Inst()->SetContentScaleFactor(720, 1280);
        // As the boot sequence: removal releases each item by its own mode.
        vorn::ui::UIConfig::unloadBundleOnRemove = false;
        vorn::ui::UIConfig::assetReleaser = [this](vorn::RefCounted& asset, vorn::ui::ReleaseMode mode) {
            auto* object = dynamic_cast<vorn::engine::Object*>(&asset);
            released.push_back((object ? object->Name() : std::string("?")) + ":" + vorn::rt::EnumName(mode));
        };

        using namespace VornGame;
        KernelStartup::AddSingletons();
        for (const char* module : {"VornGame.Core", "VornGame.Loader", "Tests.Windows"})
            EventSystem::Instance()->Add(ModuleTypes(module, true));

        BuildContent();
        World::AddSingleton<Core::AssetManager>();
        World::AddSingleton<Loader::PUIManager>();
        World::AddSingleton<Loader::PUIEventSystem>();
        Scene().AddComponent<Loader::PUIComponent>();
        ClearLogs();
    }

    void TearDown() override {
        VornGame::World::Close();
        VornGame::TimeInfo::SetClock(nullptr);
        ResetToolkit();
        vorn::assets::AssetSystem::DestroyAll();
        EngineFixture::TearDown();
    }

    static void ResetToolkit() { vorn::test::ResetUiToolkit(); }

    // The fixture content packed into the built-in folder, initialised offline.
    void BuildContent() {
        vorn::assets::AssetSystem::Initialize(30);
        vorn::pack::BuildOptions options;
        options.contentDir = std::filesystem::path(VORN_WINDOWS_FIXTURES) / "content";
        options.version = "v1";
        options.privateKey = vorn::assets::GenerateEd25519KeyPair().privateKey;
        options.builtinAppDir = appDir;
        vorn::pack::BuildPackage(options);
        InitializeOffline();
    }

    // A new default package over what the built-in folder holds now, initialised offline.
    void InitializeOffline() {
        package = vorn::assets::AssetSystem::CreatePackage(Package);
        vorn::assets::AssetSystem::SetDefaultPackage(package);
        vorn::assets::OfflinePlayModeParameters parameters;
        parameters.appDirectory = appDir;
        parameters.dataDirectory = dataDir;
        auto init = package->InitializeAsync(parameters);
        ASSERT_TRUE(StepUntil([&] { return init->IsDone(); }, 100));
        ASSERT_EQ(init->Status(), vorn::assets::EOperationStatus::Succeed) << init->Error();
    }

    // Steps frames until the task completes; asset loads finish in the frame slices.
    template <class Task>
    void Complete(const Task& task, int maxFrames = 100) {
        ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }, maxFrames)) << "task did not complete";
    }

    static VornGame::EttScene& Scene() { return *VornGame::Root::Instance()->Scene(); }
    static VornGame::Loader::PUIComponent& UIComponent() {
        return *Scene().GetComponent<VornGame::Loader::PUIComponent>();
    }
    static VornGame::Loader::PUIEventSystem& Windows() { return *VornGame::Loader::PUIEventSystem::Instance(); }

    vorn::Ref<vorn::assets::ResourcePackage> package;
    // "<asset name>:<release mode>" for every item asset the toolkit let go.
    std::vector<std::string> released;
};

}  // namespace WindowsTests
