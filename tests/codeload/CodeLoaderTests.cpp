// The code loader over a real signed package: metadata images registered, the hot-update module loaded from
// verified bytes only, its types registered, its entry called.

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"

#include <algorithm>

#include "boot/EventDefines.h"
#include "platform/bus/MessageBus.h"
#include "tests/codeload/CodeLoadFixture.h"
#include "windows/PUIEventSystem.h"

using VornGame::Loader::CodeLoader;
using namespace CodeLoadTests;

namespace {

class CodeLoaderTest : public CodeLoadFixture {
protected:
    // The standard package served from a delivery folder, initialised in Web play mode, its code loaded.
    void LoadCodeInWebMode(bool webFileCache) {
        deliveryDir = dataDir.parent_path() / "delivery";
        BuildStandardPackage();
        vorn::assets::AssetSystem::SetWebFileCacheEnabled(webFileCache);
        InitializeWeb();
        CompleteReal(CodeLoader::LoadCodeAsync());
    }
};

// Entities of the hotfix's Unit type under the Process scene.
std::vector<VornGame::Entity*> Units() {
    std::vector<VornGame::Entity*> out;
    for (auto& slot : VornGame::Root::Instance()->Scene()->Children().Entries())
        if (slot.value->GetType()->FullName() == "VornGame.Hotfix.Unit") out.push_back(slot.value.Get());
    return out;
}

long long FieldOf(const VornGame::Entity& e, const char* name) {
    return e.GetType()->GetField(name)->GetValue(e).get<long long>();
}

TEST_F(CodeLoaderTest, LoadsTheModuleFromThePackageAndStartsIt) {
    RunInChild([&] {
        // A stale stamp among the metadata images is reported and the others still register.
        std::string stale = MetaOf("VornGame.Core");
        stale.replace(stale.find(";hash=") + 6, 4, "0000");
        BuildStandardPackage(HOTFIX_MODULE_PATH, {{"Stale.meta.bytes", stale}});
        InitializeOffline();
        std::vector<float> progress;
        vorn::bus::ListenerGroup group;
        group.AddListener<SceneEventDefine::LoadSceneProgressUpdate>([&](vorn::bus::Message& m) {
            progress.push_back(static_cast<SceneEventDefine::LoadSceneProgressUpdate&>(m).progress);
        });
        ASSERT_EQ(VornGame::Loader::PUIEventSystem::Instance(), nullptr);

        Complete(CodeLoader::LoadCodeAsync());
        CodeLoader::ShowPrivacyPolicy();  // before Start: nothing to call
        EXPECT_TRUE(LinesWith("privacy").empty());
        CodeLoader::Start();

        EXPECT_EQ(LinesWith("ret:Ok").size(), 3u);
        const auto staleLines = LinesWith("Stale.meta");
        ASSERT_EQ(staleLines.size(), 1u);
        EXPECT_NE(staleLines[0].find("mode:SuperSet ret:AbiMismatch"), std::string::npos) << staleLines[0];
        EXPECT_EQ(vorn::rt::RegisteredMetadataImages().size(), 3u);

        ASSERT_NE(CodeLoader::Assembly(), nullptr);
        EXPECT_EQ(CodeLoader::Assembly()->Name(), "VornGame.Hotfix");
        // The module's types joined the framework's, and the window registry exists.
        const auto& types = VornGame::EventSystem::Instance()->GetTypes();
        EXPECT_TRUE(types.contains("VornGame.Hotfix.Entry"));
        EXPECT_TRUE(types.contains("VornGame.Loader.CodeLoader") || types.contains("VornGame.EventSystem"));
        EXPECT_NE(VornGame::Loader::PUIEventSystem::Instance(), nullptr);

        EXPECT_EQ(LinesWith("VornGame.Hotfix started").size(), 1u);
        EXPECT_EQ(LinesWith(" registered "),
                  std::vector<std::string>{
                      "VornGame.Hotfix registered 2 systems, 0 event handlers, 0 invoke handlers, 0 window events"});
        // Its own kernel singleton is registered: a second one is refused.
        auto second = vorn::rt::FindType("VornGame.Hotfix.GameWorld")->Create();
        auto* singleton = dynamic_cast<VornGame::ISingleton*>(second.Get());
        ASSERT_NE(singleton, nullptr);
        EXPECT_THROW(VornGame::World::AddSingleton(singleton), vorn::InvalidOperationException);

        // Its systems run: awake at once, update every frame.
        const auto units = Units();
        ASSERT_EQ(units.size(), 3u);
        for (auto* unit : units) EXPECT_EQ(FieldOf(*unit, "hp"), 100);
        Step(5);
        for (auto* unit : units) EXPECT_GE(FieldOf(*unit, "ticks"), 4);
        EXPECT_EQ(progress, (std::vector<float>{0.f, 0.25f, 0.5f, 0.75f, 1.f}));

        CodeLoader::ShowPrivacyPolicy();
        EXPECT_EQ(LinesWith("VornGame.Hotfix privacy policy").size(), 1u);
        group.RemoveAllListeners();
    });
}

TEST_F(CodeLoaderTest, AnEntryWithoutStartIsRegisteredButNotCalled) {
    RunInChild([&] {
        BuildStandardPackage(NOSTART_MODULE_PATH);
        InitializeOffline();
        Complete(CodeLoader::LoadCodeAsync());
        CodeLoader::Start();
        EXPECT_TRUE(VornGame::EventSystem::Instance()->GetTypes().contains("VornGame.Hotfix.Entry"));
        EXPECT_NE(VornGame::Loader::PUIEventSystem::Instance(), nullptr);
        EXPECT_TRUE(LinesWith("NoStart.Begin ran").empty());
        CodeLoader::ShowPrivacyPolicy();  // the module has none
    });
}

// One line after the entry's Start counts what the module registered: a system without VORN_TYPE or a
// handler without its attribute registers nothing and raises nothing, and shows only there.
TEST_F(CodeLoaderTest, LogsWhatTheModuleRegisteredAfterItsStart) {
    RunInChild([&] {
        BuildStandardPackage(COUNTED_MODULE_PATH);
        InitializeOffline();
        Complete(CodeLoader::LoadCodeAsync());
        CodeLoader::Start();
        const auto logs = Logs(vorn::engine::LogType::Log);
        const auto started = std::find(logs.begin(), logs.end(), "Counted.Start ran");
        const auto counted =
            std::find(logs.begin(), logs.end(),
                      "VornGame.Hotfix registered 1 systems, 1 event handlers, 1 invoke handlers, 1 window events");
        ASSERT_NE(started, logs.end());
        ASSERT_NE(counted, logs.end()) << ::testing::PrintToString(LinesWith(" registered "));
        EXPECT_LT(started, counted);
        EXPECT_EQ(LinesWith(" registered ").size(), 1u);
    });
}

TEST_F(CodeLoaderTest, AModuleOfAnotherNameIsRefusedNamingIt) {
    RunInChild([&] {
        BuildStandardPackage(OTHERNAME_MODULE_PATH);
        InitializeOffline();
        Complete(CodeLoader::LoadCodeAsync());
        try {
            CodeLoader::Start();
            ADD_FAILURE() << "Start took a module of another name";
        } catch (const vorn::InvalidOperationException& e) {
            const std::string message = e.Message();
            EXPECT_NE(message.find("no code image of the content is the module VornGame.Hotfix"), std::string::npos)
                << message;
            EXPECT_NE(message.find("found the module MyGame.Hotfix"), std::string::npos) << message;
        }
        EXPECT_EQ(CodeLoader::Assembly(), nullptr);
        EXPECT_TRUE(LinesWith("Counted.Start ran").empty());
    });
}

TEST_F(CodeLoaderTest, EditorModeTakesTheModuleAlreadyLoaded) {
    RunInChild([&] {
        VornGame::Core::Define::IsEditor = true;
        auto image = ReadAll(HOTFIX_MODULE_PATH);
        vorn::rt::LoadModuleFromBytes(std::as_bytes(std::span(image.data(), image.size())));
        // No package at all: nothing is read from the content.
        auto load = CodeLoader::LoadCodeAsync();
        EXPECT_TRUE(load.IsCompletedSuccessfully());
        CodeLoader::Start();
        EXPECT_EQ(CodeLoader::Assembly(), vorn::rt::FindModule("VornGame.Hotfix"));
        EXPECT_EQ(LinesWith("VornGame.Hotfix started").size(), 1u);
    });
}

TEST_F(CodeLoaderTest, EditorModeWithoutTheModuleFailsBeforeAnyEntry) {
    VornGame::Core::Define::IsEditor = true;
    Complete(CodeLoader::LoadCodeAsync());
    EXPECT_THROW(CodeLoader::Start(), vorn::InvalidOperationException);
    EXPECT_EQ(CodeLoader::Assembly(), nullptr);
}

// Bytes of the code bundle changed after packing, found by the asset system's own check (before the load)
// or by the loader's check when it takes the code (after the load): the module never loads.
TEST_F(CodeLoaderTest, ATamperedCodeBundleIsNeverLoaded) {
    for (const bool beforeLoad : {true, false}) {
        SCOPED_TRACE(beforeLoad ? "tampered before the load" : "tampered between load and start");
        TearDown();
        SetUp();
        BuildStandardPackage();
        InitializeOffline();
        auto tamper = [&] {
            std::string stored = ReadAll(BundleFile("codes"));
            stored[stored.size() / 2] ^= 0x5a;
            Write(BundleFile("codes"), stored);
        };
        if (beforeLoad) {
            tamper();
            auto load = CodeLoader::LoadCodeAsync();
            ASSERT_TRUE(StepUntil([&] { return load.IsCompleted(); }));
            EXPECT_TRUE(load.IsFaulted());
        } else {
            Complete(CodeLoader::LoadCodeAsync());
            tamper();
            try {
                CodeLoader::Start();
                ADD_FAILURE() << "Start accepted a tampered code bundle";
            } catch (const vorn::FormatException& e) {
                EXPECT_NE(std::string(e.what()).find("does not match its manifest entry"), std::string::npos);
            }
        }
        EXPECT_EQ(vorn::rt::FindModule("VornGame.Hotfix"), nullptr);
        EXPECT_EQ(CodeLoader::Assembly(), nullptr);
        EXPECT_TRUE(LinesWith("VornGame.Hotfix started").empty());
    }
}

// Web play: the code bundle is fetched into memory (kept by the web file cache, or by the loaded bundle when
// the cache is off); the loader checks those bytes and starts the module from them.
TEST_F(CodeLoaderTest, WebModeStartsTheModuleFromTheDownloadedBytes) {
    for (const bool cache : {true, false}) {
        SCOPED_TRACE(cache ? "web file cache on" : "web file cache off");
        RunInChild([&] {
            LoadCodeInWebMode(cache);
            CodeLoader::Start();
            ASSERT_NE(CodeLoader::Assembly(), nullptr);
            EXPECT_EQ(LinesWith("VornGame.Hotfix started").size(), 1u);
            const auto* codes = result.manifest.FindBundle("codes");
            EXPECT_EQ(server->CountRequests("/" + codes->file), 1u);
            EXPECT_FALSE(std::filesystem::exists(dataDir / "Sandbox" / "DefaultPackage" / "Bundles"));
        });
    }
}

// Web play: the bytes the loader takes are checked against the manifest before a byte of them is loaded.
// Bytes that changed after their download's check (here: in memory) are refused, the bundle file named, with
// the web file cache or without it.
TEST_F(CodeLoaderTest, WebModeRefusesCodeBytesThatChangedAfterTheirDownload) {
    for (const bool cache : {true, false}) {
        SCOPED_TRACE(cache ? "web file cache on" : "web file cache off");
        RunInChild([&] {
            LoadCodeInWebMode(cache);
            const auto held = vorn::assets::AssetSystem::DefaultPackage()->GetStoredBundle(CodeLoader::HotfixLocation);
            ASSERT_EQ(held.bundle.name, "codes");
            auto& bytes = const_cast<vorn::assets::Bytes&>(*held.bytes);
            bytes[bytes.size() / 2] ^= 0x5a;
            try {
                CodeLoader::Start();
                ADD_FAILURE() << "Start accepted code bytes that changed after their download";
            } catch (const vorn::FormatException& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find("code bundle " + held.bundle.file + " does not match its manifest entry"),
                          std::string::npos)
                    << what;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "Start failed otherwise: " << e.what();
            }
            EXPECT_EQ(vorn::rt::FindModule("VornGame.Hotfix"), nullptr);
            EXPECT_EQ(CodeLoader::Assembly(), nullptr);
        });
    }
}

// Two images of the module in the bundle: the runtime cannot serve a second image of a loaded name (its types
// are those of the first), so the start fails naming both entries, before code of either is loaded.
TEST_F(CodeLoaderTest, TwoImagesOfTheModuleFailTheStartNamingBoth) {
    RunInChild([&] {
        BuildPackage({{"VornGame.Hotfix.dll.bytes", ReadAll(HOTFIX_MODULE_PATH)},
                      {"VornGame.Hotfix.v2.dll.bytes", ReadAll(NOSTART_MODULE_PATH)}},
                     {{"vorn_platform.meta.bytes", MetaOf("vorn.Platform")}});
        InitializeOffline();
        Complete(CodeLoader::LoadCodeAsync());
        try {
            CodeLoader::Start();
            ADD_FAILURE() << "Start accepted two images of one module";
        } catch (const vorn::BadImageFormatException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("VornGame.Hotfix.dll"), std::string::npos) << what;
            EXPECT_NE(what.find("VornGame.Hotfix.v2.dll"), std::string::npos) << what;
        }
        EXPECT_EQ(vorn::rt::FindModule("VornGame.Hotfix"), nullptr);
        EXPECT_EQ(CodeLoader::Assembly(), nullptr);
        EXPECT_TRUE(LinesWith("VornGame.Hotfix started").empty());
    });
}

TEST_F(CodeLoaderTest, AModuleBuiltForAnotherAbiIsRefused) {
    std::string image = ReadAll(HOTFIX_MODULE_PATH);
    const auto stamp = image.find("VORNMOD1\nVornGame.Hotfix\n");
    ASSERT_NE(stamp, std::string::npos);
    const auto hash = image.find(";hash=", stamp) + 6;
    image[hash] = image[hash] == '0' ? '1' : '0';
    const auto path = dataDir.parent_path() / "stale-hotfix.so";
    Write(path, image);
    checkModuleStamps = false;  // the packer would refuse it: this is the device's own refusal
    BuildStandardPackage(path.string());
    InitializeOffline();
    Complete(CodeLoader::LoadCodeAsync());
    EXPECT_THROW(CodeLoader::Start(), vorn::BadImageFormatException);
    EXPECT_EQ(vorn::rt::FindModule("VornGame.Hotfix"), nullptr);
    EXPECT_TRUE(LinesWith("VornGame.Hotfix started").empty());
}

// Registration of metadata images: each kind of difference has its own result code.
TEST(MetadataImages, RegistrationAnswersWithAResultCode) {
    using vorn::rt::HomologousImageMode;
    using vorn::rt::LoadImageErrorCode;
    const std::string mine = vorn::rt::FrameworkAbiStamp();
    auto with = [&](const char* key, const char* value) {
        const auto at = mine.find(std::string(key) + "=") + std::string(key).size() + 1;
        const auto end = mine.find(';', at);
        return mine.substr(0, at) + value + (end == std::string::npos ? "" : mine.substr(end));
    };
    struct Case {
        const char* what;
        std::string image;
        HomologousImageMode mode;
        LoadImageErrorCode code;
    } cases[] = {
        {"loaded library", MetaOf("VornGame.Core"), HomologousImageMode::Consistent, LoadImageErrorCode::Ok},
        {"absent library, super-set", vorn::rt::MakeMetadataImage("Other.Lib", mine), HomologousImageMode::SuperSet,
         LoadImageErrorCode::Ok},
        {"absent library, consistent", vorn::rt::MakeMetadataImage("Other.Lib", mine), HomologousImageMode::Consistent,
         LoadImageErrorCode::ModuleNotLoaded},
        {"other header hash", vorn::rt::MakeMetadataImage("VornGame.Core", with("hash", "0123456789abcdef")),
         HomologousImageMode::SuperSet, LoadImageErrorCode::AbiMismatch},
        {"other ABI version", vorn::rt::MakeMetadataImage("VornGame.Core", with("abi", "99")),
         HomologousImageMode::SuperSet, LoadImageErrorCode::AbiMismatch},
        {"other compiler", vorn::rt::MakeMetadataImage("VornGame.Core", with("gcc", "1.0")),
         HomologousImageMode::SuperSet, LoadImageErrorCode::CompilerMismatch},
        {"other library", vorn::rt::MakeMetadataImage("VornGame.Core", with("libstdcxx", "1")),
         HomologousImageMode::SuperSet, LoadImageErrorCode::LibraryMismatch},
        {"garbage", std::string(64, '\x42'), HomologousImageMode::SuperSet, LoadImageErrorCode::BadImageFormat},
        {"truncated", MetaOf("VornGame.Core").substr(0, 20), HomologousImageMode::SuperSet,
         LoadImageErrorCode::BadImageFormat},
        {"unsafe name", vorn::rt::MakeMetadataImage("../x", mine), HomologousImageMode::SuperSet,
         LoadImageErrorCode::BadImageFormat},
        {"too large", vorn::rt::MakeMetadataImage("Big", mine + std::string(5000, 'x')), HomologousImageMode::SuperSet,
         LoadImageErrorCode::BadImageFormat},
    };
    vorn::engine::Engine::Reset();  // no image registered by an earlier test
    for (const auto& c : cases) {
        const auto code = vorn::rt::LoadMetadataForAOTAssembly(std::as_bytes(std::span(c.image)), c.mode);
        EXPECT_EQ(vorn::rt::EnumName(code), vorn::rt::EnumName(c.code)) << c.what;
    }
    const auto registered = vorn::rt::RegisteredMetadataImages();
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[0].moduleName, "VornGame.Core");
    EXPECT_EQ(registered[1].moduleName, "Other.Lib");
    vorn::engine::Engine::Reset();
}

}  // namespace
