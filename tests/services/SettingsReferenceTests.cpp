// Settings assets whose fields hold nested records and references: built-in resources, bundle assets
// (resolved and kept loaded), and the packer's refusal of references that do not resolve.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/assets/AssetObjects.h"
#include "platform/assets/Hashing.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SettingsAsset.h"
#include "platform/rt/Exception.h"
#include "services/AssetManager.h"
#include "services/SettingLoader.h"
#include "tests/services/ServicesTestSupport.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace VornServicesTests {

using vorn::Ref;
using vorn::engine::Resources;
using vorn::engine::SceneObject;
using vorn::engine::SettingsAsset;

// Used both by value, as RefSetting's inner, and through references, as its list elements, so
// loading has to fill both forms. The thing field has the base type Object, which lets it take a
// settings asset as well as a template.
class Part : public vorn::RefCounted {
    VORN_CLASS(Part, vorn::RefCounted)
public:
    int n = 0;
    Ref<vorn::engine::Object> thing;
};

// Covers the kinds of field a reference can sit in: direct ones of three types, one inside a
// nested record and one inside a list. The declared type of a field also limits what may be
// assigned: a PlainSetting is refused for prefab.
class RefSetting : public SettingsAsset {
    VORN_CLASS(RefSetting, SettingsAsset)
public:
    Ref<vorn::assets::TextAsset> text;
    Ref<SettingsAsset> other;
    Ref<SceneObject> prefab;
    Part inner;
    std::vector<Ref<Part>> list;
};

class PlainSetting : public SettingsAsset {
    VORN_CLASS(PlainSetting, SettingsAsset)
public:
    int level = 0;
};

// These names are the keys in the JSON below and also the field paths in the expected error
// messages, so renaming one means changing both.
VORN_TYPE(Part).Field("n", &Part::n).Field("thing", &Part::thing);
VORN_TYPE(RefSetting)
    .Field("text", &RefSetting::text)
    .Field("other", &RefSetting::other)
    .Field("prefab", &RefSetting::prefab)
    .Field("inner", &RefSetting::inner)
    .Field("list", &RefSetting::list);
VORN_TYPE(PlainSetting).Field("level", &PlainSetting::level);

namespace {

namespace fs = std::filesystem;

// The text is spliced in unescaped, so it must be a complete JSON object.
std::string RefAsset(const std::string& fields) {
    return R"({"type": "VornServicesTests.RefSetting", "fields": )" + fields + "}";
}

class BuiltinReferenceTest : public vorn::test::EngineFixture {
protected:
    void PrepareApp() override {
        WriteAppFile("Resources/Templates/Thing.template.json", R"({"children": [{"name": "Part"}]})");
        WriteAppFile("Resources/Plain.asset.json",
                     R"({"type": "VornServicesTests.PlainSetting", "fields": {"level": 2}})");
    }
};

TEST_F(BuiltinReferenceTest, NestedRecordsAndResourcesAreResolved) {
    // Written after the engine has started, which works because the file is read when Load asks
    // for it. The unknown key "zzz" is included to show that it only causes a warning and the rest
    // still loads.
    WriteAppFile("Resources/Cfg.asset.json", RefAsset(R"({
        "prefab": {"resource": "Templates/Thing"},
        "inner": {"n": 4, "thing": {"resource": "Plain"}, "zzz": 1},
        "list": [{"n": 1}, null, {"n": 3, "thing": {"resource": "Templates/Thing"}}]})"));
    Ref<RefSetting> cfg = Resources::Load<RefSetting>("Cfg");
    ASSERT_TRUE(cfg);
    ASSERT_TRUE(cfg->prefab);
    EXPECT_TRUE(cfg->prefab->IsTemplate());
    EXPECT_EQ(cfg->prefab->Name(), "Thing");
    EXPECT_EQ(cfg->inner.n, 4);
    EXPECT_EQ(cfg->inner.thing, Resources::Load<PlainSetting>("Plain")) << "the cached resource itself";
    ASSERT_EQ(cfg->list.size(), 3u);
    EXPECT_EQ(cfg->list[0]->n, 1);
    // A null element keeps its place as an empty reference, so the third entry stays at index 2.
    EXPECT_FALSE(cfg->list[1]);
    // Two references to the same resource give the same object, not two copies.
    EXPECT_EQ(cfg->list[2]->thing.Get(), cfg->prefab.Get());
    EXPECT_TRUE(Logged(vorn::engine::LogType::Warning, "'VornServicesTests.Part' has no public field 'zzz'"));
}

// Each case fails in its own way: a missing resource, a wrong type, a cycle, a bundle reference
// outside a bundle, a malformed reference, a wrong scalar and an array in place of a record. Where
// a field path is expected, nested fields are joined by dots, as in inner.thing.
TEST_F(BuiltinReferenceTest, ReferencesThatDoNotResolveFailNamingTheField) {
    struct Case {
        const char* fields;
        const char* message;
    };
    const Case cases[] = {
        {R"({"inner": {"thing": {"resource": "Nope"}}})",
         "field 'inner.thing': there is no built-in resource \"Nope\""},
        {R"({"prefab": {"resource": "Plain"}})",
         "field 'prefab': the built-in resource \"Plain\" is a PlainSetting, not a SceneObject"},
        {R"({"list": [{"thing": {"resource": "Cfg"}}]})", "references itself"},
        {R"({"text": {"asset": "Assets/Bundles/a.txt"}})", "only be resolved in a settings asset loaded from a bundle"},
        {R"({"prefab": {"path": "Templates/Thing"}})", "field 'prefab': a reference must be"},
        {R"({"inner": {"n": "four"}})", "field 'inner.n'"},
        {R"({"inner": [1]})", "field 'inner': a VornServicesTests.Part must be a JSON object"},
    };
    for (const Case& c : cases) {
        // Every round overwrites the same resource and loads it again. This relies on a failed
        // load leaving nothing cached under "Cfg", or later cases would not see their own text.
        WriteAppFile("Resources/Cfg.asset.json", RefAsset(c.fields));
        try {
            Resources::Load<RefSetting>("Cfg");
            // Reached only when Load returns. An exception of another type is not caught below and
            // fails the test by itself.
            ADD_FAILURE() << c.fields << " loaded";
        } catch (const vorn::FormatException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
}

class BundleReferenceTest : public PackageFixture {
protected:
    // Filled in the constructor because PrepareApp reads both members when it builds the package.
    // The settings bundle must list art as a dependency for its text reference to be accepted,
    // while misc stands apart so that it can replace settings later.
    BundleReferenceTest() {
        content["Art/a.txt"] = "art text";
        content["Settings/Refs.asset"] = RefAsset(R"({"text": {"asset": "Assets/Bundles/Art/a.txt"},
            "other": {"asset": "Assets/Bundles/Settings/Plain.asset"}, "prefab": {"resource": "Templates/Thing"}})");
        content["Settings/Plain.asset"] = R"({"type": "VornServicesTests.PlainSetting", "fields": {"level": 6}})";
        content["Misc/Other.asset"] = R"({"type": "VornServicesTests.PlainSetting", "fields": {}})";
        bundles.push_back({{"name", "art"}, {"include", {"Art/**"}}, {"builtin", true}});
        bundles.push_back(
            {{"name", "settings"}, {"include", {"Settings/**"}}, {"builtin", true}, {"dependencies", {"art"}}});
        bundles.push_back({{"name", "misc"}, {"include", {"Misc/**"}}, {"builtin", true}});
    }
    void PrepareApp() override {
        // Has to exist before the package is built, since the packer checks built-in references
        // against the application's resources.
        WriteAppFile("Resources/Templates/Thing.template.json", "{}");
        PackageFixture::PrepareApp();
    }
};

TEST_F(BundleReferenceTest, AssetsOfTheBundleAndItsDependenciesAreResolvedAndKeptLoaded) {
    using VornGame::Core::AssetManager;
    using VornGame::Core::SettingLoader;
    // Names one asset but brings in the others of its bundle too, which is why Plain can be
    // fetched below without a load of its own.
    Await(SettingLoader::LoadAllAsync("Assets/Bundles/Settings/Refs.asset"));
    Ref<RefSetting> refs = SettingLoader::LoadSettingData<RefSetting>("Refs");
    ASSERT_TRUE(refs);
    ASSERT_TRUE(refs->text);
    EXPECT_EQ(refs->text->Text(), "art text");
    EXPECT_EQ(refs->other, SettingLoader::LoadSettingData<PlainSetting>("Plain")) << "the bundle's own asset";
    ASSERT_TRUE(refs->prefab);
    EXPECT_TRUE(refs->prefab->IsTemplate());

    Ref<vorn::assets::TextAsset> loaded =
        Await(AssetManager::Instance()->LoadAsync<vorn::assets::TextAsset>("Assets/Bundles/Art/a.txt"));
    EXPECT_EQ(loaded, refs->text) << "the package's one object for that location";
    // Nothing may be unloaded here, as the settings are still held by the loader and in turn use
    // the text.
    AssetManager::Instance()->UnloadUnusedAssets();
    EXPECT_TRUE(refs->text) << "what live settings reference stays loaded";

    // Once nothing holds the settings, both go.
    Await(SettingLoader::LoadAllAsync("Assets/Bundles/Misc/Other.asset"));
    // Loading the misc bundle made the loader let go of the earlier settings. Two passes are made
    // because the text is in use until the settings that reference it are gone.
    AssetManager::Instance()->UnloadUnusedAssets();
    AssetManager::Instance()->UnloadUnusedAssets();
    // The test's own references do not keep assets loaded: they turn false on unloading. The
    // record behind refs can still be read, which the next line uses.
    EXPECT_FALSE(refs);
    EXPECT_FALSE(refs->text);
}

class PackReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart, and the folder is cleared first in
        // case an earlier run left one with the same name.
        root = fs::temp_directory_path() / ("vorn-packref-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        Write("content/Art/a.txt", "a");
        Write("app/Resources/Templates/Thing.template.json", "{}");
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary) << text;
    }
    // Builds with the settings bundle depending on "art" or not; returns the error, empty on success.
    std::string Build(const std::string& fields, bool dependsOnArt, bool withApp) {
        // Replaces the asset of the previous call, so one test can build many variants in the same
        // folder.
        Write("content/Settings/Bad.asset", RefAsset(fields));
        nlohmann::json settings = {{"name", "settings"}, {"include", {"Settings/**"}}};
        if (dependsOnArt) settings["dependencies"] = {"art"};
        nlohmann::json rules = {{"bundles", {{{"name", "art"}, {"include", {"Art/**"}}}, settings}}};
        Write("content/package.json", rules.dump());
        vorn::pack::BuildOptions options;
        options.contentDir = root / "content";
        options.version = "1";
        options.privateKey = vorn::assets::GenerateEd25519KeyPair().privateKey;
        // Just one target is set. Without an application folder the packer has no resources to
        // look in, so even a correct built-in reference is refused, as the last case expects.
        if (withApp)
            options.builtinAppDir = root / "app";
        else
            options.deliveryDir = root / "cdn";
        try {
            vorn::pack::BuildPackage(options);
        } catch (const vorn::Exception& e) {
            return e.Message();
        }
        return {};
    }
    fs::path root;
};

// The first case is the control: it builds with both a bundle and a built-in reference. The third
// uses the same text reference without the dependency, and the last uses the same prefab without
// the application folder, so each failure comes down to the one thing removed.
TEST_F(PackReferenceTest, UnresolvedReferencesAreRefusedNamingFileAndField) {
    struct Case {
        const char* fields;
        bool dependsOnArt;
        bool withApp;
        const char* message;  // empty: builds
    };
    const Case cases[] = {
        {R"({"text": {"asset": "Assets/Bundles/Art/a.txt"}, "prefab": {"resource": "Templates/Thing"}})", true, true,
         ""},
        {R"({"text": {"asset": "Assets/Bundles/Art/none.txt"}})", true, true,
         "Settings/Bad.asset: field text: the package holds no asset at \"Assets/Bundles/Art/none.txt\""},
        {R"({"text": {"asset": "Assets/Bundles/Art/a.txt"}})", false, true,
         "Settings/Bad.asset: field text: the asset \"Assets/Bundles/Art/a.txt\" is in bundle art, which is not "
         "settings or one of its dependencies"},
        {R"({"inner": {"thing": {"resource": "Templates/None"}}})", true, true,
         "Settings/Bad.asset: field inner.thing: there is no built-in resource \"Templates/None\""},
        {R"({"list": [{"n": 1}, {"thing": {"resource": "../Thing"}}]})", true, true,
         "Settings/Bad.asset: field list[1].thing: \"../Thing\" is not a valid resource path"},
        {R"({"prefab": {"resource": "Templates/Thing"}})", true, false,
         "Settings/Bad.asset: field prefab: the built-in resource \"Templates/Thing\" cannot be checked without a "
         "resources folder"},
    };
    for (const Case& c : cases) {
        const std::string error = Build(c.fields, c.dependsOnArt, c.withApp);
        // The empty message needs its own branch, because searching for an empty string succeeds
        // in any text and would let a failed build pass.
        if (std::string(c.message).empty())
            EXPECT_EQ(error, "") << c.fields;
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << c.fields << "\n  gave: " << error;
    }
}

}  // namespace
}  // namespace VornServicesTests
