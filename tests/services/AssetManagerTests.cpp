// AssetManager over a real offline package built into the application folder.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "kernel/World.h"
#include "platform/assets/AssetSystem.h"
#include "platform/assets/Hashing.h"
#include "platform/engine/SettingsAsset.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Module.h"
#include "services/AssetManager.h"
#include "tests/services/ServicesTestSupport.h"
#include "tools/vorn-pack/PackBuilder.h"

VORN_MODULE("Tests.Services");

namespace VornServicesTests {

class FooSetting : public vorn::engine::SettingsAsset {
    VORN_CLASS(FooSetting, vorn::engine::SettingsAsset)
public:
    int level = 0;
};
class BarSetting : public vorn::engine::SettingsAsset {
    VORN_CLASS(BarSetting, vorn::engine::SettingsAsset)
public:
    std::string label;
};

VORN_TYPE(FooSetting).Field("level", &FooSetting::level);
VORN_TYPE(BarSetting).Field("label", &BarSetting::label);

namespace {

namespace fs = std::filesystem;
using namespace vorn::assets;
using vorn::Ref;
using vorn::task::Task;
using VornGame::Core::AssetManager;

void Write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class AssetManagerTest : public vorn::test::EngineFixture {
protected:
    void PrepareApp() override {
        const fs::path content = appDir.parent_path() / "content";
        Write(content / "Texts/b.txt", "bee");
        Write(content / "Texts/a.txt", "ay");
        Write(content / "Texts/c.txt", "sea");
        // Two assets named "twin" in one bundle.
        Write(content / "Twins/twin.txt", "text twin");
        Write(content / "Twins/twin.bytes", "bytes twin");
        Write(content / "Settings/Foo.asset", R"({"type": "VornServicesTests.FooSetting", "fields": {"level": 7}})");
        Write(content / "Settings/Bar.asset", R"({"type": "VornServicesTests.BarSetting", "fields": {"label": "x"}})");
        const fs::path fixtures = fs::path(VORN_FIXTURES_DIR) / "content" / "UI";
        fs::create_directories(content / "UI");
        fs::copy_file(fixtures / "Common.png", content / "UI/Common.png");
        fs::copy_file(fixtures / "Common.atlas.json", content / "UI/Common.atlas.json");
        nlohmann::json bundles = nlohmann::json::array();
        for (const char* name : {"Texts", "Twins", "Settings", "UI"})
            bundles.push_back({{"name", std::string(name)},
                               {"include", {std::string(name) + "/**"}},
                               {"scramble", "none"},
                               {"builtin", true}});
        Write(content / "package.json", nlohmann::json({{"bundles", bundles}}).dump());

        vorn::pack::BuildOptions options;
        options.contentDir = content;
        options.version = "1";
        options.privateKey = GenerateEd25519KeyPair().privateKey;
        options.builtinAppDir = appDir;
        vorn::pack::BuildPackage(options);
    }

    void SetUp() override {
        EngineFixture::SetUp();
        manager = VornGame::World::AddSingleton<AssetManager>();
        AssetSystem::Initialize(30);
    }
    void TearDown() override {
        VornGame::World::Close();
        AssetSystem::DestroyAll();
        EngineFixture::TearDown();
    }

    // "DefaultPackage", default and initialised offline, as the patch flow leaves it.
    void InitPackage() {
        package = AssetSystem::CreatePackage("DefaultPackage");
        AssetSystem::SetDefaultPackage(package);
        auto init = package->InitializeAsync(OfflinePlayModeParameters{});
        ASSERT_TRUE(StepUntil([&] { return init->IsDone(); }));
        ASSERT_EQ(init->Status(), EOperationStatus::Succeed) << init->Error();
    }

    template <class T>
    T Await(Task<T> task) {
        EXPECT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
        return task.GetResult();
    }
    template <class T>
    std::exception_ptr Failure(Task<T> task) {
        EXPECT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
        return task.Exception();
    }

    // Nothing of the package is held once the unused assets are gone.
    void ExpectNothingHeld() {
        manager->UnloadUnusedAssets();
        EXPECT_EQ(package->LoadedBundleCount(), 0u) << "a handle still holds a bundle";
    }

    AssetManager* manager = nullptr;
    Ref<ResourcePackage> package;
};

TEST_F(AssetManagerTest, LoadWaitsForTheHandleAndKeepsNothing) {
    InitPackage();
    Task<Ref<TextAsset>> task = manager->LoadAsync<TextAsset>("Assets/Bundles/Texts/a.txt");
    EXPECT_FALSE(task.IsCompleted()) << "the bundle loads in the frame's slice";
    Ref<TextAsset> text = Await(task);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "ay");
    ExpectNothingHeld();
    EXPECT_FALSE(text) << "the asset was still held after the load";
}

TEST_F(AssetManagerTest, LoadOfACompleteHandleCompletesInsideTheCall) {
    InitPackage();
    Ref<AssetHandle> pinned = AssetSystem::LoadAssetAsync<TextAsset>("Assets/Bundles/Texts/b.txt");
    ASSERT_TRUE(StepUntil([&] { return pinned->IsDone(); }));
    Task<Ref<TextAsset>> task = manager->LoadAsync<TextAsset>("Assets/Bundles/Texts/b.txt");
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.GetResult()->Text(), "bee");
    pinned->ReleaseHandle();
}

TEST_F(AssetManagerTest, WrongTypesFailOrGiveNoneAfterTheHandleIsReleased) {
    InitPackage();
    EXPECT_TRUE(Is<vorn::InvalidCastException>(Failure(manager->LoadAsync<Texture>("Assets/Bundles/Texts/a.txt"))));
    ExpectNothingHeld();

    Ref<FooSetting> foo = Await(manager->LoadAssetFileAsync<FooSetting>("Assets/Bundles/Settings/Foo.asset"));
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->level, 7);
    EXPECT_FALSE(Await(manager->LoadAssetFileAsync<FooSetting>("Assets/Bundles/Settings/Bar.asset")));
    ExpectNothingHeld();

    EXPECT_TRUE(Is<vorn::InvalidCastException>(Failure(manager->LoadAllAsync<Texture>("Assets/Bundles/Texts/a.txt"))));
    ExpectNothingHeld();
}

TEST_F(AssetManagerTest, SubAssetByName) {
    InitPackage();
    Ref<Sprite> sprite = Await(manager->LoadSubAssetsAsync<Sprite>("Assets/Bundles/UI/Common.png", "red_right"));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->Name(), "red_right");
    EXPECT_FALSE(Await(manager->LoadSubAssetsAsync<Sprite>("Assets/Bundles/UI/Common.png", "blue")));
    ExpectNothingHeld();
}

TEST_F(AssetManagerTest, LoadAllKeepsTheListOrderAndRefusesTwoOfOneName) {
    InitPackage();
    const auto all = Await(manager->LoadAllAsync<TextAsset>("Assets/Bundles/Texts/c.txt"));
    std::vector<std::string> names;
    for (const auto& [name, asset] : all) names.push_back(name + "=" + std::string(asset->Text()));
    // The manifest lists a bundle's assets in path order.
    EXPECT_EQ(names, (std::vector<std::string>{"a=ay", "b=bee", "c=sea"}));
    ExpectNothingHeld();

    EXPECT_TRUE(
        Is<vorn::ArgumentException>(Failure(manager->LoadAllAsync<TextAsset>("Assets/Bundles/Twins/twin.txt"))));
    ExpectNothingHeld();
}

TEST_F(AssetManagerTest, MissingLocationGivesNoAssetOrFailsWithoutAList) {
    InitPackage();
    EXPECT_FALSE(Await(manager->LoadAsync<TextAsset>("Assets/Bundles/Texts/none.txt")));
    EXPECT_FALSE(Await(manager->LoadAssetFileAsync<FooSetting>("Assets/Bundles/Settings/None.asset")));
    EXPECT_FALSE(Await(manager->LoadSubAssetsAsync<Sprite>("Assets/Bundles/UI/None.png", "red_left")));
    EXPECT_TRUE(Failure(manager->LoadAllAsync<TextAsset>("Assets/Bundles/Texts/none.txt")));
    ExpectNothingHeld();
}

TEST_F(AssetManagerTest, NothingWorksBeforeThePackageExists) {
    EXPECT_THROW(manager->UnloadUnusedAssets(), vorn::KeyNotFoundException);
    // Each form fails at once, inside the call.
    auto one = manager->LoadAsync<TextAsset>("Assets/Bundles/Texts/a.txt");
    auto file = manager->LoadAssetFileAsync<FooSetting>("Assets/Bundles/Settings/Foo.asset");
    auto sub = manager->LoadSubAssetsAsync<Sprite>("Assets/Bundles/UI/Common.png", "red_left");
    auto all = manager->LoadAllAsync<TextAsset>("Assets/Bundles/Texts/a.txt");
    EXPECT_TRUE(one.IsFaulted());
    EXPECT_TRUE(file.IsFaulted());
    EXPECT_TRUE(sub.IsFaulted());
    EXPECT_TRUE(all.IsFaulted());
    EXPECT_TRUE(Is<vorn::InvalidOperationException>(one.Exception()));
}

}  // namespace
}  // namespace VornServicesTests
