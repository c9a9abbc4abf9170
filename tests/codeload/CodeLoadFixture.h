#pragma once
// A stepping engine with the kernel singletons of the boot sequence, the framework's types registered, and
// a real signed package built into the application folder (Offline mode) from a small content folder:
// the code bundle (a module image), the metadata bundle and the language table.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "boot/AssemblyHelper.h"
#include "boot/AssetServices.h"
#include "boot/CodeLoader.h"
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
#include "platform/assets/PackageLayout.h"
#include "platform/http/Request.h"
#include "platform/l10n/Localization.h"
#include "platform/rt/HotUpdate.h"
#include "platform/rt/Module.h"
#include "services/AssetManager.h"
#include "services/Define.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/FaultServer.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace CodeLoadTests {

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The metadata image of a loaded framework library.
inline std::string MetaOf(const char* module) {
    const vorn::rt::Module* m = vorn::rt::FindModule(module);
    return vorn::rt::MakeMetadataImage(m ? m->Name() : module, m ? m->AbiStamp() : "");
}

class CodeLoadFixture : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        vorn::l10n::LocalizationManager::Reset();
        VornGame::Core::Define::IsEditor = false;
        vorn::assets::AssetSystem::Initialize(30);

        using namespace VornGame;
        World::Initialize();
        KernelStartup::AddSingletons();
        EventSystem::Instance()->Add(Loader::AssemblyHelper::GetAssemblyTypes(
            {vorn::rt::FindModule("VornGame.Core"), vorn::rt::FindModule("VornGame.Loader")}));
        World::AddSingleton<Core::AssetManager>();
    }

    void TearDown() override {
        VornGame::World::Close();
        vorn::assets::AssetSystem::DestroyAll();
        vorn::assets::AssetSystem::SetWebFileCacheEnabled(true);
        vorn::http::Client::Shutdown();  // its kept-alive connections would hold the server's stop
        server.reset();
        vorn::l10n::LocalizationManager::Reset();
        VornGame::Core::Define::IsEditor = false;
        EngineFixture::TearDown();
    }

    // The content: Codes/ holds the code images given (file name → bytes), Codes/Metadata/ the metadata
    // images, Settings/ the language table of the content folder.
    void BuildPackage(const std::map<std::string, std::string>& codes,
                      const std::map<std::string, std::string>& metas) {
        const auto content = dataDir.parent_path() / "content";
        for (const auto& [name, bytes] : codes) Write(content / "Codes" / name, bytes);
        for (const auto& [name, bytes] : metas) Write(content / "Codes/Metadata" / name, bytes);
        std::filesystem::create_directories(content / "Settings");
        std::filesystem::copy_file(std::filesystem::path(VORN_CONTENT_DIR) / "Settings/Languages.asset",
                                   content / "Settings/Languages.asset");
        Write(content / "package.json", R"({"package": "DefaultPackage", "locationPrefix": "Assets/Bundles",
          "bundles": [
            {"name": "aot", "include": ["Codes/Metadata/**"], "scramble": "stream", "builtin": true},
            {"name": "codes", "include": ["Codes/**"], "scramble": "stream", "builtin": true},
            {"name": "settings", "include": ["Settings/**"], "scramble": "offset", "builtin": true}]})");
        vorn::pack::BuildOptions options;
        options.contentDir = content;
        options.version = "1.0.0";
        options.privateKey = vorn::assets::GenerateEd25519KeyPair().privateKey;
        options.builtinAppDir = appDir;
        options.checkModuleStamps = checkModuleStamps;
        options.deliveryDir = deliveryDir;
        result = vorn::pack::BuildPackage(options);
    }

    // The standard content: the module image at `modulePath` and the three framework stamps.
    void BuildStandardPackage(const std::string& modulePath = HOTFIX_MODULE_PATH,
                              std::map<std::string, std::string> extraMetas = {}) {
        extraMetas.emplace("vorn_platform.meta.bytes", MetaOf("vorn.Platform"));
        extraMetas.emplace("VornGame.Core.meta.bytes", MetaOf("VornGame.Core"));
        extraMetas.emplace("VornGame.Loader.meta.bytes", MetaOf("VornGame.Loader"));
        BuildPackage({{"VornGame.Hotfix.dll.bytes", ReadAll(modulePath)}}, extraMetas);
    }

    void InitializeOffline() {
        auto package = vorn::assets::AssetSystem::CreatePackage("DefaultPackage");
        vorn::assets::AssetSystem::SetDefaultPackage(package);
        vorn::assets::OfflinePlayModeParameters parameters;
        parameters.decryptionServices = vorn::MakeRef<VornGame::Loader::GameDecryptionServices>();
        auto init = package->InitializeAsync(parameters);
        ASSERT_TRUE(StepUntil([&] { return init->IsDone(); }));
        ASSERT_EQ(init->Status(), vorn::assets::EOperationStatus::Succeed) << init->Error();
    }

    // Web play against a loopback server on the delivery folder: the built-in manifest is the active one and
    // no bundle counts as built in, so every bundle is fetched.
    void InitializeWeb() {
        vorn::test::FaultServer::Options options;
        options.root = deliveryDir;
        server = std::make_unique<vorn::test::FaultServer>(options);
        server->Start();
        auto package = vorn::assets::AssetSystem::CreatePackage("DefaultPackage");
        vorn::assets::AssetSystem::SetDefaultPackage(package);
        vorn::assets::WebPlayModeParameters parameters;
        parameters.decryptionServices = vorn::MakeRef<VornGame::Loader::GameDecryptionServices>();
        parameters.remoteServices =
            vorn::MakeRef<VornGame::Loader::RemoteServices>(server->BaseUrl(), server->BaseUrl());
        auto init = package->InitializeAsync(parameters);
        ASSERT_TRUE(StepUntil([&] { return init->IsDone(); }));
        ASSERT_EQ(init->Status(), vorn::assets::EOperationStatus::Succeed) << init->Error();
    }

    // Steps frames until the task completes; rethrows its fault.
    template <class T>
    void Complete(const vorn::task::Task<T>& task) {
        ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); })) << "task did not complete";
        task.GetResult();
    }
    // The same for work that waits on the loopback server.
    template <class T>
    void CompleteReal(const vorn::task::Task<T>& task) {
        ASSERT_TRUE(StepUntilReal([&] { return task.IsCompleted(); })) << "task did not complete";
        task.GetResult();
    }

    // The stored file of a built-in bundle.
    std::filesystem::path BundleFile(const std::string& bundleName) const {
        const auto* bundle = result.manifest.FindBundle(bundleName);
        return vorn::assets::BuiltinLayout::For(appDir).File(bundle->file);
    }

    std::vector<std::string> LinesWith(std::string_view text) const {
        std::vector<std::string> out;
        for (const auto& line : Logs(vorn::engine::LogType::Log))
            if (line.find(text) != std::string::npos) out.push_back(line);
        return out;
    }

    // Runs `body` in a fresh child process (a module, once loaded, stays for the life of the process); the
    // child exits 0 only when no expectation of the body failed, and its report shows in the failure.
    template <class F>
    void RunInChild(F body) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(ChildMain(body), ::testing::ExitedWithCode(0), "");
    }

    vorn::pack::BuildResult result;
    bool checkModuleStamps = true;
    // Set before BuildPackage: the package is also written there as the delivery server's folder.
    std::filesystem::path deliveryDir;
    std::unique_ptr<vorn::test::FaultServer> server;

private:
    template <class F>
    [[noreturn]] void ChildMain(F& body) {
        ::dup2(2, 1);  // the child's test report goes where the parent shows it
        body();
        const bool failed = ::testing::Test::HasFailure();
        TearDown();
        std::exit(failed ? 1 : 0);
    }
};

}  // namespace CodeLoadTests
