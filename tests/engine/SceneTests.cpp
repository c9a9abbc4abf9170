/*
 * Loads scenes, settings assets and templates from JSON files and checks the objects that come
 * out, the order in which they wake and the errors for malformed input. The fixtures write the
 * files in PrepareApp; the tests then load them by name, path or build index and read back fields,
 * logs and the journal kept by the probes. Scene changes are tested both at once and spread over
 * frames, including objects that outlive them. A small type with failing JSON conversion,
 * registered near the top, serves the last test about copying.
 */
#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/rt/Exception.h"
#include "tests/engine/EngineTestTypes.h"

using namespace vorn;
using namespace vorn::engine;
using Strings = std::vector<std::string>;

namespace EngineTests {

// A field value that converts (0), has no JSON form (1) or fails to convert for another reason (2).
struct Fragile {
    // Selects the outcome of the conversion below, so one type can play all three cases.
    int mode = 0;
};
// The JSON library finds this pair by argument-dependent lookup, so both functions must stay in
// the namespace of Fragile.
inline void to_json(nlohmann::json& j, const Fragile& f) {
    // This exception type marks a value without a JSON form, which copying skips quietly. Any
    // other exception, as in the next line, leads to a warning.
    if (f.mode == 1) throw vorn::NotImplementedException("no JSON form here");
    if (f.mode == 2) throw std::runtime_error("the disk went away");
    j = 0;
}
inline void from_json(const nlohmann::json& j, Fragile& f) { f.mode = j.get<int>(); }

class FragileHolder : public vorn::engine::Behaviour {
    VORN_CLASS(FragileHolder, vorn::engine::Behaviour)
public:
    Fragile fragile;
};

}  // namespace EngineTests

// Registered at global scope with the full name, which is why the namespace is closed above and
// opened again below. Messages and descriptions use the dotted form, EngineTests.FragileHolder.
VORN_TYPE(EngineTests::FragileHolder).Field("fragile", &EngineTests::FragileHolder::fragile);

namespace EngineTests {
namespace {

// Covers the states a description can give: an enabled component, a disabled one, an inactive
// object, a RectTransform, and a component type that doesn't exist.
constexpr const char* kStartScene = R"({
  "objects": [
    { "name": "Root",
      "transform": { "position": [1, 2, 3], "scale": [2, 2, 2] },
      "components": [ { "type": "EngineTests.Probe", "fields": { "label": "root", "number": 42 } } ],
      "children": [
        { "name": "Child", "transform": { "position": [1, 0, 0] },
          "components": [ { "type": "EngineTests.Probe", "enabled": false, "fields": { "label": "child" } } ] },
        { "name": "Hidden", "active": false,
          "components": [ { "type": "EngineTests.Probe", "fields": { "label": "hidden" } } ] }
      ] },
    { "name": "Canvas", "layer": 5, "tag": "UI",
      "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [720, 1280] },
      "components": [ { "type": "No.Such.Type" } ] }
  ]
})";

class SceneTest : public EngineTest {
protected:
    void PrepareApp() override {
        // The order of the list sets the build indices: Start is 0 and Game is 1.
        WriteAppFile("app.json", R"({ "version": "2.3.4", "scenes": ["Start", "Game"] })");
        WriteAppFile("Scenes/Start.scene.json", kStartScene);
        WriteAppFile("Scenes/Game.scene.json", R"({ "objects": [ { "name": "Level",
            "components": [ { "type": "EngineTests.Probe", "fields": { "label": "level" } } ] } ] })");
    }
};

TEST_F(SceneTest, BuildsASceneFromItsDescriptionWithFieldsSetBeforeAwake) {
    EXPECT_EQ(Application::Version(), "2.3.4");
    EXPECT_EQ(SceneManager::SceneCountInBuildSettings(), 2);
    auto scene = SceneManager::LoadScene("Start");
    ASSERT_TRUE(scene.Get());
    EXPECT_EQ(SceneManager::GetActiveScene(), scene);
    EXPECT_EQ(scene->Name(), "Start");
    EXPECT_EQ(scene->BuildIndex(), 0);
    // The canvas is kept although its component type is unknown; that costs a warning, not the
    // scene.
    ASSERT_EQ(scene->RootCount(), 2);

    auto root = scene->GetRootSceneObjects()[0];
    auto probe = root->GetComponent<Probe>();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->number, 42);
    EXPECT_EQ(root->GetTransform()->LocalPosition(), glm::vec3(1, 2, 3));
    auto child = SceneObject::Find("Root/Child");
    ASSERT_TRUE(child);
    // The parent's scale applies to the child's offset: x is 1 + 2 * 1 = 3, while y and z come
    // from the parent alone.
    EXPECT_EQ(child->GetTransform()->Position(), glm::vec3(3, 2, 3));
    EXPECT_FALSE(child->GetComponent<Probe>()->Enabled());
    EXPECT_EQ(root->GetTransform()->Find("Hidden")->OwnerObject()->ActiveSelf(), false);

    auto canvas = scene->GetRootSceneObjects()[1];
    EXPECT_EQ(canvas->Layer(), 5);
    EXPECT_TRUE(canvas->CompareTag("UI"));
    auto rect = RefCast<RectTransform>(canvas->GetTransform());
    ASSERT_TRUE(rect);
    // The canvas is a root, so its stretched anchors have no parent size to add and the width is
    // the 720 of sizeDelta.
    EXPECT_EQ(rect->GetRect().width, 720);
    EXPECT_TRUE(Logged(LogType::Warning, "No.Such.Type"));

    // The label comes from the file, so Awake saw the fields; the disabled
    // child woke without OnEnable and the inactive one did not wake.
    EXPECT_EQ(Of("root"), (Strings{"Awake", "OnEnable"}));
    EXPECT_EQ(Of("child"), (Strings{"Awake"}));
    EXPECT_TRUE(Of("hidden").empty());
    Step();
    // Start runs in the first frame after loading, not during the load.
    EXPECT_EQ(Of("root"), (Strings{"Awake", "OnEnable", "Start", "Update", "LateUpdate"}));
}

// The text is a std::string because one case is built at run time by Nested.
struct BadScene {
    const char* name;
    std::string text;
    const char* message;
};
void PrintTo(const BadScene& c, std::ostream* os) { *os << c.name; }

class BadSceneTest : public EngineTest, public ::testing::WithParamInterface<BadScene> {
protected:
    void PrepareApp() override {
        WriteAppFile("app.json", R"({ "scenes": ["Bad"] })");
        WriteAppFile("Scenes/Bad.scene.json", GetParam().text);
    }
};

// Wraps an innermost object in the given number of parents, so a depth of 70 gives 71 objects, one
// inside the other.
std::string Nested(int depth) {
    std::string s = R"({"name":"n"})";
    for (int i = 0; i < depth; ++i) s = R"({"name":"n","children":[)" + s + "]}";
    return R"({"objects":[)" + s + "]}";
}

TEST_P(BadSceneTest, IsAFormatErrorAndLeavesTheActiveSceneAlone) {
    auto before = SceneManager::GetActiveScene();
    // Lives in the active scene, so it would be destroyed if the failing load had already begun to
    // replace that scene.
    auto keep = MakeRef<SceneObject>("Keep");
    try {
        SceneManager::LoadScene("Bad");
        FAIL() << "no error";
    } catch (const FormatException& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    EXPECT_EQ(SceneManager::GetActiveScene(), before);
    EXPECT_TRUE(keep);
}

// The cases run from broken syntax to values that parse but don't fit. 1e300 is valid JSON, yet
// too large for the integer field and for a float position, and must be refused instead of being
// converted.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSceneTest,
    ::testing::Values(BadScene{"NotJson", "{ objects: ", "not valid JSON"},
                      BadScene{"ObjectsNotArray", R"({"objects": {}})", "'objects' must be an array"},
                      BadScene{"ComponentWithoutType", R"({"objects": [{"name": "A", "components": [{}]}]})",
                               "A.components[0]: missing 'type'"},
                      BadScene{"WrongFieldType",
                               R"({"objects": [{"components": [{"type": "EngineTests.Probe",
                                   "fields": {"number": "many"}}]}]})",
                               "field 'number'"},
                      BadScene{"FieldOutOfRange",
                               R"({"objects": [{"components": [{"type": "EngineTests.Probe",
                                   "fields": {"number": 1e300}}]}]})",
                               "field 'number'"},
                      BadScene{"PositionOutOfRange", R"({"objects": [{"transform": {"position": [1e300, 0, 0]}}]})",
                               "'position' holds a number out of range"},
                      BadScene{"TooDeep", Nested(70), "nested deeper"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    SceneManager::LoadScene("Start");
    Strings loaded;
    // Added after the first load, so the list holds nothing but the change to Game.
    SceneManager::SceneLoaded().Add(
        [&](Scene& s) { loaded.push_back(s.Name() + "#" + std::to_string(s.BuildIndex())); });
    auto op = SceneManager::LoadSceneAsync(1);
    ASSERT_TRUE(op.Get());
    // Has to be set before the next frame: loading advances during Step, and a load that may
    // activate would replace the scene by itself.
    op->SetAllowSceneActivation(false);
    EXPECT_EQ(op->Progress(), 0.0f);
    Step(3);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Start");
    // Nothing of the new scene wakes while activation is held back.
    EXPECT_TRUE(Of("level").empty());

    op->SetAllowSceneActivation(true);
    Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Game");
    EXPECT_EQ(op->LoadedScene(), SceneManager::GetActiveScene());
    EXPECT_EQ(loaded, Strings{"Game#1"});
    // The old scene went first; the new one starts in the same frame.
    EXPECT_EQ(Of("root").back(), "OnDestroy");
    EXPECT_EQ(Of("level"), (Strings{"Awake", "OnEnable", "Start", "Update", "LateUpdate"}));

    // An unknown scene yields a null operation and a logged error, not an exception, so callers
    // have to test the result.
    EXPECT_FALSE(SceneManager::LoadSceneAsync("Missing").Get());
    EXPECT_TRUE(Logged(LogType::Error, "'Missing' couldn't be loaded"));
}

TEST_F(SceneTest, ObjectsMarkedToSurviveOutliveSceneChanges) {
    SceneManager::LoadScene("Start");
    auto root = SceneObject::Find("Root");
    auto child = SceneObject::Find("Root/Child");
    // Called with a component of a child, yet it moves the root and everything below it to the
    // survivor scene.
    Object::DontDestroyOnLoad(child->GetComponent<Probe>());  // the whole hierarchy goes
    auto canvas = SceneObject::Find("Canvas");
    EXPECT_TRUE(root->SurvivesSceneChanges());
    EXPECT_EQ(child->GetScene()->Name(), SceneManager::kSurvivorSceneName);

    SceneManager::LoadScene("Game");
    // A reference to a destroyed object tests false even while it is held, so these checks tell
    // the survivors from the canvas, which went with its scene.
    EXPECT_TRUE(root);
    EXPECT_TRUE(child);
    EXPECT_FALSE(canvas);
    EXPECT_TRUE(SceneObject::Find("Root/Child"));
    EXPECT_TRUE(SceneObject::Find("Level"));
}

class ResourcesTest : public EngineTest {
protected:
    // Resources are loaded by their path below the Resources folder, without the .asset.json or
    // .template.json ending.
    void PrepareApp() override {
        WriteAppFile("Resources/Settings/Game.asset.json",
                     R"({ "type": "EngineTests.GameSettings",
                          "fields": { "title": "Vorn", "volume": 0.5, "levels": [1, 2, 3], "extra": 1 } })");
        WriteAppFile(
            "Resources/Enemy.template.json",
            R"({ "components": [ { "type": "EngineTests.Probe", "fields": { "label": "enemy", "number": 7 } } ],
                          "children": [ { "name": "Gun", "transform": { "position": [0, 1, 0] } } ] })");
    }
};

TEST_F(ResourcesTest, LoadsSettingsAssetsWithTheirFieldsOnce) {
    auto settings = Resources::Load<GameSettings>("Settings/Game");
    ASSERT_TRUE(settings);
    // The name is the last part of the path.
    EXPECT_EQ(settings->Name(), "Game");
    EXPECT_EQ(settings->title, "Vorn");
    EXPECT_EQ(settings->volume, 0.5f);
    EXPECT_EQ(settings->levels, (std::vector<int>{1, 2, 3}));
    // A field the type doesn't have is reported and skipped; the others are still set.
    EXPECT_TRUE(Logged(LogType::Warning, "no public field 'extra'"));
    // Asking by the base type returns the same object, so the file isn't turned into a second
    // asset.
    EXPECT_EQ(Resources::Load<SettingsAsset>("Settings/Game"), settings);
    // A type that doesn't match and a missing file both give null. Malformed paths throw instead,
    // as the loop below checks.
    EXPECT_FALSE(Resources::Load<SceneObject>("Settings/Game"));
    EXPECT_FALSE(Resources::Load<GameSettings>("Settings/Missing"));
    // Covers a path that climbs out of the folder, an absolute one, an empty segment, a backslash
    // and an empty path.
    for (auto bad : {"../app.json", "/etc/passwd", "a//b", "a\\b", ""})
        EXPECT_THROW(Resources::Load<GameSettings>(bad), ArgumentException) << bad;
}

TEST_F(ResourcesTest, TemplatesStayDormantAndInstantiateIntoLiveCopies) {
    auto enemy = Resources::Load<SceneObject>("Enemy");
    ASSERT_TRUE(enemy);
    EXPECT_TRUE(enemy->IsTemplate());
    // Asking for a component type returns the component on the template's root, not a new
    // instance.
    EXPECT_EQ(Resources::Load<Probe>("Enemy"), enemy->GetComponent<Probe>());
    EXPECT_TRUE(Journal().empty());  // templates never wake
    // The template belongs to no scene, so loading it adds no root.
    EXPECT_EQ(SceneManager::GetActiveScene()->RootCount(), 0);

    auto parent = MakeRef<SceneObject>("Spawn");
    parent->GetTransform()->SetLocalPosition({5, 0, 0});
    auto copy = Object::Instantiate(enemy, parent->GetTransform().Get());
    EXPECT_EQ(copy->Name(), "Enemy(Clone)");
    EXPECT_FALSE(copy->IsTemplate());
    EXPECT_EQ(copy->GetComponent<Probe>()->number, 7);
    // The copy sits at its parent's origin, so the sum is (5, 0, 0) + (0, 1, 0).
    EXPECT_EQ(copy->GetTransform()->Find("Gun")->Position(), glm::vec3(5, 1, 0));
    EXPECT_EQ(Of("enemy"), (Strings{"Awake", "OnEnable"}));
    auto second = Object::Instantiate(copy);  // a live object copies the same way
    EXPECT_EQ(second->Name(), "Enemy(Clone)(Clone)");
    // Instantiated without a parent, the second copy goes to the active scene.
    EXPECT_EQ(second->GetScene(), SceneManager::GetActiveScene());
    Step();
    // Two live copies with five entries each: Awake, OnEnable, Start, Update and LateUpdate. The
    // template adds none.
    EXPECT_EQ(Of("enemy").size(), 10u);
}

// Outside JSON is bounded: a file nested far deeper than any description fails fast, naming the file.
TEST_F(ResourcesTest, DeeplyNestedFilesAreRefusedNamingTheFile) {
    // The brackets are balanced, so it is the depth that gets the text refused and not its syntax.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    WriteAppFile("Resources/Deep.asset.json", "{\"type\": \"EngineTests.GameSettings\", \"fields\": " + deep + "}");
    WriteAppFile("Resources/DeepTemplate.template.json", deep);
    WriteAppFile("Scenes/Deep.scene.json", "{\"objects\": " + deep + "}");
    // The scene has to be in the build list, or the load would fail for its unknown name before
    // the file is read.
    SceneManager::SetBuildList({"Deep"});
    // One loader for each kind of file: settings asset, template and scene. Each must apply the
    // depth limit.
    const std::function<void()> loads[] = {
        [] { Resources::Load<GameSettings>("Deep"); },
        [] { Resources::Load<SceneObject>("DeepTemplate"); },
        [] { SceneManager::LoadScene("Deep"); },
    };
    for (const auto& load : loads) {
        try {
            load();
            // Records the failure without leaving the test, so the remaining loaders still run.
            ADD_FAILURE() << "loaded";
        } catch (const FormatException& e) {
            EXPECT_NE(e.Message().find("Deep"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("nested deeper than"), std::string::npos) << e.Message();
        }
    }
}

// Copying an object leaves out a field that has no JSON form silently, and warns for one that failed
// otherwise.
TEST_F(ResourcesTest, CopyWarnsForAFieldThatFailsForAnotherReason) {
    for (int mode : {1, 2}) {
        // Without this, a warning from an earlier round could satisfy the check of a later one.
        ClearLogs();
        auto original = MakeRef<SceneObject>("Holder");
        original->AddComponent<FragileHolder>()->fragile.mode = mode;
        auto copy = Object::Instantiate(original);
        ASSERT_TRUE(copy);
        // The component itself is copied in both modes; just the field that failed is left out.
        EXPECT_TRUE(copy->GetComponent<FragileHolder>());
        // Mode 1 must stay silent and mode 2 must warn, so the expected result is the comparison
        // itself.
        EXPECT_EQ(Logged(LogType::Warning, "field 'fragile' of 'EngineTests.FragileHolder' is not copied"), mode == 2)
            << mode;
    }
}

}  // namespace
}  // namespace EngineTests
