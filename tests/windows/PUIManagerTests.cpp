// UI packages and string tables from the content, and the image loader.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/assets/AssetObjects.h"
#include "platform/ui/Component.h"
#include "tests/common/ForgedPackage.h"
#include "tests/common/PngBuilder.h"
#include "tests/windows/WindowsFixture.h"

namespace WindowsTests {
namespace {

using namespace VornGame::Loader;
using vorn::Ref;

class PUIManagerTest : public WindowsFixture {
protected:
    static PUIManager& Manager() { return *PUIManager::Instance(); }

    Ref<vorn::ui::UIPackage> AddTestWindow() {
        auto task = Manager().AddPackageAsync("TestWindow");
        Complete(task);
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        return task.IsCompletedSuccessfully() ? task.GetResult() : nullptr;
    }

    // Steps until every resource the package asked for has come back (or the bound passes).
    void SettleResources() { Step(10); }

    static std::string CaptionText() {
        auto main = vorn::RefCast<vorn::ui::Component>(vorn::ui::UIPackage::CreateObject("TestWindow", "Main"));
        return main ? main->GetChild("caption")->Text() : "<no Main>";
    }
};

// The built-in package comes from the application's resources, not from wherever the player was started.
TEST_F(PUIManagerTest, BuiltinPackageIsFoundInTheApplicationFromAnyWorkingDirectory) {
    WriteAppFile("Resources/UI/Builtin.uipkg", R"(<package format="1" name="Builtin">
  <component name="Main" size="100,100"><text name="caption" xy="0,0" size="100,20"/></component>
</package>)");
    const auto previous = std::filesystem::current_path();
    const auto elsewhere = dataDir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::current_path(elsewhere);
    Ref<vorn::ui::UIPackage> package;
    EXPECT_NO_THROW(package = Manager().AddPackage("Builtin"));
    std::filesystem::current_path(previous);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->Name(), "Builtin");
    EXPECT_TRUE(vorn::ui::UIPackage::CreateObject("Builtin", "Main"));
}

TEST_F(PUIManagerTest, PackageComesFromTheContentWithEachResourceByKind) {
    auto pkg = AddTestWindow();
    ASSERT_TRUE(pkg);
    EXPECT_EQ(pkg->AssetNamePrefix(), "TestWindow");
    SettleResources();

    struct Expect {
        const char* item;
        const vorn::rt::Type* type;  // null: no asset
        const char* assetName;
    };
    const Expect expected[] = {
        {"atlas0", vorn::rt::TypeOf<vorn::assets::Texture>(), "TestWindow_atlas0"},
        {"click", vorn::rt::TypeOf<vorn::assets::AudioClip>(), "TestWindow_click"},
        {"spinner", vorn::rt::TypeOf<vorn::assets::SkeletonData>(), "TestWindow_spinner"},
        // Not in the content: the item stays without its asset, and the package is fine.
        {"banner", nullptr, nullptr},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.item);
        auto item = pkg->GetItem(e.item);
        ASSERT_TRUE(item);
        if (e.type == nullptr) {
            EXPECT_EQ(item->Asset().Get(), nullptr);
            continue;
        }
        ASSERT_NE(item->Asset().Get(), nullptr);
        EXPECT_EQ(item->Asset()->GetType(), e.type);
        EXPECT_EQ(dynamic_cast<vorn::engine::Object&>(*item->Asset()).Name(), e.assetName);
        EXPECT_EQ(item->AssetReleaseMode(), vorn::ui::ReleaseMode::Unload);
    }

    auto main = vorn::ui::UIPackage::CreateObject("TestWindow", "Main");
    ASSERT_TRUE(main);
    EXPECT_EQ(RefCast<vorn::ui::Component>(main)->NumChildren(), 3);

    // Removal lets each asset go once, with the mode it was given; a second removal does nothing.
    Manager().RemovePackage("TestWindow");
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<std::string>{"TestWindow_atlas0:Unload", "TestWindow_click:Unload",
                                                  "TestWindow_spinner:Unload"}));
    EXPECT_FALSE(vorn::ui::UIPackage::GetByName("TestWindow"));
    EXPECT_NO_THROW(Manager().RemovePackage("TestWindow"));
    EXPECT_EQ(released.size(), 3u);
}

// An atlas image the packer would refuse, in a built-in bundle: the package is added, the atlas item stays
// without its asset, and the failure is an error naming the asset and what is wrong with it.
TEST_F(PUIManagerTest, AnAtlasWhoseChunksRunPastTheFileIsAnErrorNamingIt) {
    const std::string atlas = "Assets/Bundles/UI/TestWindow_atlas0.png";
    const auto description =
        vorn::assets::ReadFileBytes(std::filesystem::path(VORN_WINDOWS_FIXTURES) / "content/UI/TestWindow.uipkg");
    for (const std::uint32_t claimed : {0x7FFFFFF0u, 0x70000000u}) {
        SCOPED_TRACE("second IDAT claims " + std::to_string(claimed) + " bytes");
        vorn::test::WriteBuiltinPackage(
            appDir, vorn::assets::GenerateEd25519KeyPair().privateKey, "v1",
            {{"ui",
              {{"Assets/Bundles/UI/TestWindow.uipkg", vorn::assets::AssetKind::UIPackage, description},
               {atlas, vorn::assets::AssetKind::Texture, vorn::test::png::SecondIdatClaiming(claimed)}}}});
        Manager().RemovePackage("TestWindow");
        vorn::assets::AssetSystem::DestroyPackage(Package);
        InitializeOffline();
        ClearLogs();

        auto pkg = AddTestWindow();
        ASSERT_TRUE(pkg);
        SettleResources();
        EXPECT_EQ(pkg->GetItem("atlas0")->Asset().Get(), nullptr);
        EXPECT_TRUE(
            Logged(vorn::engine::LogType::Exception, "asset " + atlas + ": PNG: a chunk runs past the end of the file"))
            << "logged: " << ::testing::PrintToString(Logs(vorn::engine::LogType::Exception));
        // The window still builds, without its image.
        EXPECT_TRUE(vorn::ui::UIPackage::CreateObject("TestWindow", "Main"));
    }
}

TEST_F(PUIManagerTest, MissingDescriptionFailsTheTaskAndRegistersNothing) {
    auto task = Manager().AddPackageAsync("NoSuchWindow");
    Complete(task);
    FailureText<vorn::NullReferenceException>(task);
    EXPECT_TRUE(vorn::ui::UIPackage::GetPackages().empty());
}

TEST_F(PUIManagerTest, LoadLocalizationInstallsTheTableOfTheCurrentBranch) {
    AddTestWindow();
    const std::pair<const char*, const char*> cases[] = {{"zh-CN", "你好"}, {"en", "Hello"}};
    for (const auto& [branch, text] : cases) {
        SCOPED_TRACE(branch);
        vorn::ui::UIPackage::SetBranch(branch);
        auto task = Manager().LoadLocalization();
        Complete(task);
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        EXPECT_EQ(CaptionText(), text);
    }
}

// The boot sequence loads the table before the content package is usable and must not fail then: it
// loads again after the patch.
TEST_F(PUIManagerTest, LoadLocalizationWithoutATableWarnsAndKeepsTheEarlierSource) {
    AddTestWindow();
    vorn::ui::UIPackage::SetBranch("en");
    Complete(Manager().LoadLocalization());

    vorn::ui::UIPackage::SetBranch("fr");
    auto missing = Manager().LoadLocalization();
    Complete(missing);
    EXPECT_TRUE(missing.IsCompletedSuccessfully());
    EXPECT_TRUE(Logged(vorn::engine::LogType::Warning, "Assets/Bundles/Strings/fr.xml"));

    // A default package that is not initialised yet.
    vorn::ui::UIPackage::SetBranch("en");
    vorn::assets::AssetSystem::DestroyPackage(Package);
    vorn::assets::AssetSystem::SetDefaultPackage(vorn::assets::AssetSystem::CreatePackage(Package));
    ClearLogs();
    auto early = Manager().LoadLocalization();
    Complete(early);
    EXPECT_TRUE(early.IsCompletedSuccessfully());
    EXPECT_TRUE(Logged(vorn::engine::LogType::Warning, "string table not loaded: Assets/Bundles/Strings/en.xml"));

    vorn::ui::UIPackage::SetBranch("en");
    EXPECT_EQ(CaptionText(), "Hello") << "nothing replaced the earlier table";
}

class PUITextureLoaderTest : public WindowsFixture {
protected:
    static constexpr const char* Logo = "Assets/Bundles/UI/Logo.png";
    static constexpr const char* Icons = "Assets/Bundles/UI/Icons.png";

    // A loader as the toolkit makes it, showing `url` (a sprite of `atlas` when given).
    static Ref<vorn::ui::Loader> NewLoader(const std::string& url, const std::string& atlas = "") {
        auto loader = vorn::ui::UIObjectFactory::NewLoader();
        if (!atlas.empty()) loader->SetData(atlas);
        loader->SetUrl(url);
        return loader;
    }
    void Settle(const Ref<vorn::ui::Loader>& loader) {
        ASSERT_TRUE(StepUntil([&] { return loader->PendingLoads() == 0; }, 100));
    }
};

TEST_F(PUITextureLoaderTest, PlainTextureLoadsAndAMissingOneFails) {
    auto logo = NewLoader(Logo);
    EXPECT_NE(dynamic_cast<PUITextureLoader*>(logo.Get()), nullptr) << "PUIManager installed the extension";
    Settle(logo);
    ASSERT_TRUE(logo->CurrentTexture());
    auto native = RefCast<vorn::assets::Texture>(logo->CurrentTexture()->Native());
    ASSERT_TRUE(native);
    EXPECT_EQ(native->Name(), "Logo");
    EXPECT_EQ(logo->CurrentTexture()->Width(), static_cast<float>(native->Width()));
    EXPECT_FALSE(logo->LoadFailed());

    auto missing = NewLoader("Assets/Bundles/UI/Missing.png");
    Settle(missing);
    EXPECT_TRUE(missing->LoadFailed()) << "a missing texture is a failed load";
    EXPECT_FALSE(missing->CurrentTexture());
    EXPECT_EQ(PUITextureLoader::CachedAtlasCount(), 0u) << "plain textures never touch the atlas table";

    // The loader's texture is the toolkit's to free; the extension releases nothing.
    auto shown = logo->CurrentTexture();
    logo->Dispose();
    EXPECT_FALSE(shown->IsDisposed());
}

TEST_F(PUITextureLoaderTest, AtlasesAreLoadedOnceAndSharedByEveryLoader) {
    auto first = NewLoader("red_left", Icons);
    EXPECT_EQ(first->PendingLoads(), 1) << "the first load of an atlas waits for the slice";
    Settle(first);
    ASSERT_TRUE(first->CurrentTexture());
    auto sprite = RefCast<vorn::assets::Sprite>(first->CurrentTexture()->Native());
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->Name(), "red_left");
    auto handle = PUITextureLoader::CachedAtlas(Icons);
    ASSERT_TRUE(handle.Get());

    // Later loaders get their sprite in the same call, from the same handle.
    auto second = NewLoader("red_right", Icons);
    EXPECT_EQ(second->PendingLoads(), 0);
    ASSERT_TRUE(second->CurrentTexture());
    EXPECT_EQ(RefCast<vorn::assets::Sprite>(second->CurrentTexture()->Native())->Name(), "red_right");
    auto unknown = NewLoader("no_such_sprite", Icons);
    EXPECT_TRUE(unknown->LoadFailed());
    EXPECT_EQ(PUITextureLoader::CachedAtlasCount(), 1u);
    EXPECT_EQ(PUITextureLoader::CachedAtlas(Icons).Get(), handle.Get());

    // With no loader left and unused assets unloaded, the atlas stays: a new loader needs no frame.
    first->Dispose();
    second->Dispose();
    unknown->Dispose();
    package->UnloadUnusedAssets();
    auto third = NewLoader("red_left", Icons);
    EXPECT_EQ(third->PendingLoads(), 0);
    EXPECT_TRUE(third->CurrentTexture());

    // User data that is not text is a cast error.
    auto wrong = vorn::ui::UIObjectFactory::NewLoader();
    wrong->SetData(42);
    EXPECT_THROW(wrong->SetUrl("red_left"), vorn::InvalidCastException);
}

}  // namespace
}  // namespace WindowsTests
