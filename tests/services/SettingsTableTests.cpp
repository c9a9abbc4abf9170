// The settings table over a real package, the settings-asset singleton, and the built-in resource index.

#include <gtest/gtest.h>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Resources.h"
#include "platform/rt/Exception.h"
#include "services/AssetManager.h"
#include "services/AssetSingleton.h"
#include "services/ResManager.h"
#include "services/SettingLoader.h"
#include "tests/services/ServicesTestSupport.h"

namespace VornServicesTests {

using namespace VornGame::Core;
using vorn::Ref;
using vorn::engine::Object;
using vorn::engine::SceneObject;

// Checks settings lookup, the asset singletons and the resource index against real files written
// by two fixtures. The table tests put asset text into a package, await
// SettingLoader::LoadAllAsync to fill a shared table, and then read it directly or through
// AssetSingleton::Instance, which looks its entry up there. The ResManager tests bypass that table
// and load a JSON index whose buckets point at templates and assets. In both halves the numbers in
// the files differ, so a value read back tells which file it came from.
class AlphaSetting : public AssetSingleton<AlphaSetting> {
    VORN_CLASS(AlphaSetting, AssetSingleton<AlphaSetting>)
public:
    int speed = 1;
};
class BetaSetting : public AssetSingleton<BetaSetting> {
    VORN_CLASS(BetaSetting, AssetSingleton<BetaSetting>)
public:
    // No file in the package supplies a label for a BetaSetting, so reading "default" in the table
    // tests means the asset was newly made.
    std::string label = "default";
};
// Neither bundle has a file of this name, so its lookup misses altogether; BetaSetting, by
// contrast, has an entry that holds the wrong class.
class GammaSetting : public AssetSingleton<GammaSetting> {
    VORN_CLASS(GammaSetting, AssetSingleton<GammaSetting>)
};
// A component rather than an asset, so the index has to look for it on the templates in its
// SceneObject bucket.
class ResProbe : public vorn::engine::Behaviour {
    VORN_CLASS(ResProbe, vorn::engine::Behaviour)
public:
    int value = 0;
};

// The names registered here are the keys that the JSON "fields" objects use.
VORN_TYPE(AlphaSetting).Field("speed", &AlphaSetting::speed);
VORN_TYPE(BetaSetting).Field("label", &BetaSetting::label);
VORN_TYPE(GammaSetting);
VORN_TYPE(ResProbe).Field("value", &ResProbe::value);

namespace {

// Builds the asset text: Setting("AlphaSetting", R"({"speed": 7})") gives {"type":
// "VornServicesTests.AlphaSetting", "fields": {"speed": 7}}. The second argument is pasted in as
// it stands, so it must be a complete JSON value.
std::string Setting(const std::string& type, const std::string& fields) {
    return R"({"type": "VornServicesTests.)" + type + R"(", "fields": )" + fields + "}";
}

class SettingsTableTest : public PackageFixture {
protected:
    SettingsTableTest() {
        // Two files of one class in one bundle: the file name, not the class, decides which a
        // lookup finds.
        content["Settings/AlphaSetting.asset"] = Setting("AlphaSetting", R"({"speed": 7})");
        content["Settings/Alpha.asset"] = Setting("AlphaSetting", R"({"speed": 3})");
        content["Settings/BetaSetting.asset"] = Setting("AlphaSetting", R"({"speed": 4})");  // another class
        // Same file name as in Settings but another speed, so 7 or 9 shows which bundle filled the
        // table.
        content["More/AlphaSetting.asset"] = Setting("AlphaSetting", R"({"speed": 9})");
        for (const char* name : {"Settings", "More"})
            bundles.push_back({{"name", name}, {"include", {std::string(name) + "/**"}}, {"builtin", true}});
    }
    // LoadAllAsync takes the location of one asset but loads its whole bundle: this path brings in
    // all three files under Settings.
    static constexpr const char* SettingsLocation = "Assets/Bundles/Settings/Alpha.asset";
    static constexpr const char* MoreLocation = "Assets/Bundles/More/AlphaSetting.asset";
};

TEST_F(SettingsTableTest, LookupsUseTheTypeNameAndGiveNoneForAnotherClass) {
    try {
        SettingLoader::LoadSettingData<AlphaSetting>();
        ADD_FAILURE() << "a lookup before any load must fail";
    } catch (const vorn::KeyNotFoundException& e) {
        // The key is the type's short name, without its namespace.
        EXPECT_EQ(e.Message(), "not find AlphaSetting.asset");
    }
    Await(SettingLoader::LoadAllAsync(SettingsLocation));
    ASSERT_EQ(SettingLoader::configs().size(), 3u);
    // Keys carry neither folder nor extension, and "Alpha" comes first although the fixture adds
    // AlphaSetting before it.
    EXPECT_EQ(SettingLoader::configs().begin()->first, "Alpha") << "in the bundle's order";
    EXPECT_EQ(SettingLoader::LoadSettingData<AlphaSetting>()->speed, 7);
    // An empty name falls back to the type's name, so it finds the same entry as the call without
    // an argument.
    EXPECT_EQ(SettingLoader::LoadSettingData<AlphaSetting>("")->speed, 7);
    EXPECT_EQ(SettingLoader::LoadSettingData<AlphaSetting>("Alpha")->speed, 3);
    EXPECT_EQ(SettingLoader::LoadSettingData<BetaSetting>().Get(), nullptr) << "another class: none, no error";
    // Names are matched by case: "Alpha" exists, "alpha" does not.
    EXPECT_THROW(SettingLoader::LoadSettingData<AlphaSetting>("alpha"), vorn::KeyNotFoundException);
}

TEST_F(SettingsTableTest, AssetSingletonTakesTheEntryOrAFreshAssetAndRepeatsAMissingEntryError) {
    Await(SettingLoader::LoadAllAsync(SettingsLocation));
    EXPECT_EQ(AlphaSetting::Instance(), SettingLoader::LoadSettingData<AlphaSetting>());

    // The BetaSetting entry holds an AlphaSetting, so the lookup yields none and Instance() makes
    // an asset instead of throwing.
    Ref<BetaSetting> beta = BetaSetting::Instance();
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->label, "default") << "a new asset with default values";
    EXPECT_EQ(BetaSetting::Instance(), beta) << "recorded";

    // Two passes, because a failed first access must not be recorded as a none instance; the
    // second call has to look again and raise the same error.
    for (int i = 0; i < 2; ++i) {
        try {
            GammaSetting::Instance();
            ADD_FAILURE() << "no entry named GammaSetting";
        } catch (const vorn::KeyNotFoundException& e) {
            EXPECT_EQ(e.Message(), "not find GammaSetting.asset");
        }
    }
}

TEST_F(SettingsTableTest, TheTableKeepsItsAssetsLoadedUntilItIsReplaced) {
    Await(SettingLoader::LoadAllAsync(SettingsLocation));
    Ref<AlphaSetting> first = AlphaSetting::Instance();
    AssetManager::Instance()->UnloadUnusedAssets();
    // A Ref tests false once its object is destroyed, even while the Ref is held, so this shows
    // that the table kept the asset alive.
    ASSERT_TRUE(first) << "unloading unused assets destroyed live settings";
    EXPECT_EQ(AlphaSetting::Instance(), first);

    // A new table: the singleton keeps its instance until the old table's assets are unloaded.
    Await(SettingLoader::LoadAllAsync(MoreLocation));
    EXPECT_EQ(AlphaSetting::Instance(), first);
    // With the old table replaced, this unload destroys its assets. The singleton's recorded
    // instance is then dead, and the next Instance() looks in the new table.
    AssetManager::Instance()->UnloadUnusedAssets();
    EXPECT_FALSE(first) << "the old table's handle was kept";
    EXPECT_EQ(AlphaSetting::Instance()->speed, 9) << "taken again from the new table";
}

TEST_F(SettingsTableTest, OnlyTheLatestOfOverlappingLoadsIsInstalled) {
    // The first call waits for its bundle; the second finds its bundle loaded and completes at once.
    Ref<vorn::assets::AllAssetsHandle> preload = vorn::assets::AssetSystem::LoadAllAssetsAsync(SettingsLocation);
    // Loading Settings beforehand is what lets the later call overtake the earlier one below.
    ASSERT_TRUE(StepUntil([&] { return preload->IsDone(); }));
    vorn::task::Task<> slow = SettingLoader::LoadAllAsync(MoreLocation);
    vorn::task::Task<> quick = SettingLoader::LoadAllAsync(SettingsLocation);
    ASSERT_FALSE(slow.IsCompleted());
    ASSERT_TRUE(quick.IsCompletedSuccessfully());
    // The slow call finishes last, yet its table is dropped because a newer call was made: the
    // speed stays 7 from Settings, not 9 from More.
    Await(slow);
    EXPECT_EQ(SettingLoader::LoadSettingData<AlphaSetting>()->speed, 7) << "the earlier call overwrote the later";
    preload->ReleaseHandle();

    // A failed load keeps the table.
    vorn::task::Task<> failed = SettingLoader::LoadAllAsync("Assets/Bundles/None/x.asset");
    // The error is stored in the task, so the call returns normally and IsFaulted is read once the
    // task has completed.
    EXPECT_TRUE(StepUntil([&] { return failed.IsCompleted(); }));
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_EQ(SettingLoader::LoadSettingData<AlphaSetting>()->speed, 7);
}

class ResManagerTest : public vorn::test::EngineFixture {
protected:
    void PrepareApp() override {
        WriteAppFile("Resources/Templates/ResProbe.template.json",
                     R"({"components": [{"type": "VornServicesTests.ResProbe", "fields": {"value": 8}}]})");
        WriteAppFile("Resources/Templates/Plain.template.json", R"({"children": [{"name": "Child"}]})");
        WriteAppFile("Resources/Templates/Empty.template.json", R"({"name": ""})");
        WriteAppFile("Resources/Res/Alpha.asset.json", Setting("AlphaSetting", R"({"speed": 5})"));
        WriteAppFile("Resources/Res/Beta.asset.json", Setting("BetaSetting", R"({"label": "b"})"));
        // The index holds awkward cases on purpose: a null among the SceneObject values, a
        // TextAsset bucket whose list is null, and a second, empty SceneObject bucket after the
        // first.
        WriteAppFile("Resources/ResManager.asset.json", R"({"type": "VornGame.Core.ResManager", "fields": {
            "resFolders": [],
            "resDic": {"dic": [
              {"key": "SceneObject", "values": [{"resource": "Templates/Plain"}, null,
                                                {"resource": "Templates/ResProbe"}, {"resource": "Templates/Empty"}]},
              {"key": "SettingsAsset", "values": [{"resource": "Res/Beta"}, {"resource": "Res/Alpha"}]},
              {"key": "TextAsset", "values": null},
              {"key": "SceneObject", "values": []}
            ]}}})");
    }
    static std::vector<std::string> Names(const auto& list) {
        std::vector<std::string> out;
        for (const auto& item : list) out.push_back(item ? item->Name() : "<none>");
        return out;
    }
};

TEST_F(ResManagerTest, LoadAllPicksByTypeInBucketOrderAndSkipsNoneValues) {
    Ref<ResManager> index = ResManager::Instance();
    ASSERT_TRUE(index);
    EXPECT_EQ(ResManager::Instance(), index) << "loaded once";

    using V = std::vector<std::string>;
    // Of the three templates in the bucket one carries a ResProbe; the others and the null value
    // are left out.
    EXPECT_EQ(Names(index->LoadAll<ResProbe>()), V{"ResProbe"}) << "only templates that carry one, as components";
    EXPECT_EQ(index->LoadAll<ResProbe>()[0]->value, 8);
    EXPECT_EQ(Names(index->LoadAll<AlphaSetting>()), V{"Alpha"});
    // Asked for as SceneObject, the null keeps its place. Using the later bucket of the same key
    // would give an empty list.
    EXPECT_EQ(Names(index->LoadAll<SceneObject>()), (V{"Plain", "<none>", "ResProbe", ""})) << "the first bucket";
    EXPECT_TRUE(index->LoadAll<vorn::assets::Texture>().empty()) << "no bucket";

    EXPECT_EQ(index->Load<ResProbe>()->value, 8);
    EXPECT_EQ(index->Load<SceneObject>("Plain")->Name(), "Plain") << "past the none value";
    EXPECT_FALSE(index->Load<SceneObject>("Missing"));
    EXPECT_THROW(index->LoadAll<vorn::assets::TextAsset>(), vorn::NullReferenceException) << "a bucket without a list";
    // An object held by no bucket forces Contains to search on until it reaches the TextAsset
    // bucket.
    auto stranger = vorn::MakeRef<SceneObject>("Stranger");
    EXPECT_THROW(index->resDic.Contains(stranger.Get()), vorn::NullReferenceException) << "meets the listless bucket";
}

TEST_F(ResManagerTest, CreateEntityCopiesTheTemplateUnderItsExactName) {
    Ref<ResManager> index = ResManager::Instance();
    // Without a name, the type's short name selects the template.
    Ref<ResProbe> probe = index->CreateEntity<ResProbe>();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->GetSceneObject()->Name(), "ResProbe") << "the short name, no copy suffix";
    EXPECT_EQ(probe->value, 8);
    EXPECT_FALSE(probe->GetSceneObject()->IsTemplate());
    EXPECT_FALSE(index->CreateEntity<ResProbe>("")) << "an empty name stays empty";

    auto parent = vorn::MakeRef<SceneObject>("Parent");
    Ref<SceneObject> plain = index->CreateEntity("Plain", parent->GetTransform().Get());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Name(), "Plain");
    EXPECT_EQ(plain->GetTransform()->Parent(), parent->GetTransform());
    // The template's child is copied along with it.
    EXPECT_EQ(plain->GetTransform()->ChildCount(), 1);
    EXPECT_FALSE(index->CreateEntity("Missing"));
}

TEST_F(ResManagerTest, DictionaryAddKeepsThePlaceOfAKeyAndLookupsTakeTheFirst) {
    AssetDictionary dictionary;
    auto a = vorn::MakeRef<SceneObject>("a");
    auto b = vorn::MakeRef<SceneObject>("b");
    dictionary.Add("x", AssetList{a});
    dictionary.Add("y", AssetList{});
    // Adding an existing key replaces its list in place: the order stays x, y and the object a is
    // no longer contained.
    dictionary.Add("x", AssetList{b});
    ASSERT_EQ(dictionary.dic.size(), 2u);
    EXPECT_EQ(dictionary.dic[0]->key, "x");
    EXPECT_EQ((*dictionary.dic[0]->values)[0], b);
    EXPECT_TRUE(dictionary.Contains(b.Get()));
    EXPECT_FALSE(dictionary.Contains(a.Get()));
    std::optional<AssetList> found;
    EXPECT_FALSE(dictionary.TryGetValue("z", found));
    EXPECT_FALSE(found);
    // Pushed directly because Add would replace the entry for y; this leaves a duplicate key whose
    // list is absent.
    dictionary.dic.push_back(vorn::MakeRef<AssetKeyValue>("y", std::nullopt));
    EXPECT_TRUE(dictionary.TryGetValue("y", found));
    EXPECT_TRUE(found && found->empty()) << "the first entry of the key";
    // Indexing gives the stored entry itself, so the addition shows on the next lookup.
    dictionary["y"]->Add(a);
    EXPECT_EQ(dictionary["y"]->values->size(), 1u);
    EXPECT_FALSE(dictionary.dic[2]->FindAll([](const auto&) { return true; })) << "absent stays absent";
}

TEST_F(ResManagerTest, WithoutTheResourceTheIndexIsNoneAndItsUseThrows) {
    // Must come before the first Instance() call, as the index is loaded once and then kept.
    std::filesystem::remove(appDir / "Resources/ResManager.asset.json");
    EXPECT_FALSE(ResManager::Instance());
    EXPECT_THROW(ResManager::Instance()->LoadAll<ResProbe>(), vorn::NullReferenceException);
}

}  // namespace
}  // namespace VornServicesTests
