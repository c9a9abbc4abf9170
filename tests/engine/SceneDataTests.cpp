/*
 * Checks how references written in scene and template files become links between live objects, and
 * how copies treat them. The fixtures write JSON files into the app, the tests load them, and the
 * Linker and Probe components record what they saw when they woke. Fields are linked before any
 * Awake runs, so a wrong reference fails the load while nothing has woken. Further tests cover
 * components that require others, both when added by code and when listed in a description.
 */
#include <gtest/gtest.h>

#include "platform/engine/ObjectDescription.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/rt/Exception.h"
#include "tests/engine/EngineTestTypes.h"

using namespace vorn;
using namespace vorn::engine;
using Strings = std::vector<std::string>;

namespace EngineTests {
namespace {

// The first root refers forward to objects of later roots, by path, by component type and inferred type.
constexpr const char* kLinkedScene = R"({
  "objects": [
    { "name": "A", "components": [ { "type": "EngineTests.Linker", "fields": {
        "target": { "$ref": "B/Child" },
        "probe": { "$ref": "B", "type": "EngineTests.Probe" },
        "anchor": { "$ref": "B/Child" },
        "probes": [ { "$ref": "B" }, null, { "$ref": "C" } ],
        "onFire": [ { "target": { "$ref": "C", "type": "EngineTests.Linker" }, "method": "Ping" },
                    { "target": null, "method": "Anything" } ] } } ] },
    { "name": "B", "components": [ { "type": "EngineTests.Probe", "fields": { "label": "b" } } ],
      "children": [ { "name": "Child" } ] },
    { "name": "C", "active": false, "components": [
        { "type": "EngineTests.Probe", "fields": { "label": "c" } }, { "type": "EngineTests.Linker" } ] }
  ]
})";

// Provides a scene whose references cross between roots and a template whose references stay
// inside it.
class SceneDataTest : public EngineTest {
protected:
    void PrepareApp() override {
        WriteAppFile("app.json", R"({ "scenes": ["Linked"] })");
        WriteAppFile("Scenes/Linked.scene.json", kLinkedScene);
        // The template has no name of its own and takes it from the file, so its reference paths
        // start with Turret.
        WriteAppFile("Resources/Turret.template.json", R"({
            "components": [ { "type": "EngineTests.Linker", "fields": {
                "target": { "$ref": "Turret/Barrel" }, "probe": { "$ref": "Turret/Barrel" },
                "onFire": [ { "target": { "$ref": "Turret", "type": "EngineTests.Linker" }, "method": "Ping" } ] } } ],
            "children": [ { "name": "Barrel", "components": [ { "type": "EngineTests.Probe" } ] } ] })");
    }
};

TEST_F(SceneDataTest, ReferencesResolveAcrossTheSceneBeforeAnythingWakes) {
    SceneManager::LoadScene("Linked");
    auto a = SceneObject::Find("A")->GetComponent<Linker>();
    auto b = SceneObject::Find("B");
    // C is inactive, so it is taken by its position among the roots instead of by name.
    auto c = SceneManager::GetActiveScene()->GetRootSceneObjects()[2];
    ASSERT_TRUE(a);
    EXPECT_EQ(a->targetAtAwake, "Child");  // B comes after A in the file
    EXPECT_EQ(a->target, b->GetTransform()->Find("Child")->OwnerObject());
    EXPECT_EQ(a->probe, b->GetComponent<Probe>());
    EXPECT_EQ(a->anchor, b->GetTransform()->Find("Child"));  // a transform field takes the object's transform
    // The null in the middle keeps its place in the list, so the later entries don't move up.
    ASSERT_EQ(a->probes.size(), 3u);
    EXPECT_EQ(a->probes[0]->label, "b");
    EXPECT_FALSE(a->probes[1]);
    EXPECT_EQ(a->probes[2]->label, "c");  // inactive objects can be referenced

    // Persistent calls first, then listeners; removing all listeners keeps the persistent ones.
    auto cLinker = c->GetComponent<Linker>();
    Strings order;
    // The listener records the count at the time it runs. Seeing 1 proves that the persistent Ping
    // came before it.
    a->onFire.AddListener([&] { order.push_back("listener saw " + std::to_string(cLinker->pings)); });
    a->onFire.Invoke();
    EXPECT_EQ(cLinker->pings, 1);
    EXPECT_EQ(order, Strings{"listener saw 1"});
    a->onFire.RemoveAllListeners();
    a->onFire.Invoke();
    EXPECT_EQ(cLinker->pings, 2);
    EXPECT_EQ(order.size(), 1u);
    // The entry with a null target is counted too, although invoking it does nothing.
    EXPECT_EQ(a->onFire.GetPersistentEventCount(), 2);
    Object::DestroyImmediate(c);
    a->onFire.Invoke();  // a destroyed target is skipped
}

// A reference to a part of the copied hierarchy is redirected to the matching part of the copy,
// while one that leads outside the hierarchy keeps its target.
TEST_F(SceneDataTest, CopiesReferToTheirOwnPartsAndKeepOutsideTargets) {
    auto turret = Resources::Load<SceneObject>("Turret");
    ASSERT_TRUE(turret);
    auto tl = turret->GetComponent<Linker>();
    EXPECT_EQ(tl->target->Name(), "Barrel");
    EXPECT_EQ(tl->probe, tl->target->GetComponent<Probe>());

    auto outside = MakeRef<SceneObject>("Outside");
    auto copy = Object::Instantiate(turret);
    auto cl = copy->GetComponent<Linker>();
    EXPECT_EQ(copy->Name(), "Turret(Clone)");
    EXPECT_EQ(cl->target, copy->GetTransform()->Find("Barrel")->OwnerObject());
    EXPECT_EQ(cl->probe, cl->target->GetComponent<Probe>());
    EXPECT_EQ(cl->targetAtAwake, "Barrel");
    // The persistent call was written against the template's own root, so it has to be redirected
    // along with the plain fields.
    cl->onFire.Invoke();
    EXPECT_EQ(cl->pings, 1);  // the copy's own linker, not the template's
    EXPECT_EQ(tl->pings, 0);

    // Gives a live copy one link that leaves its hierarchy, then copies it again to test both
    // kinds of reference in one object.
    cl->anchor = outside->GetTransform();
    auto second = Object::Instantiate(copy);
    auto sl = second->GetComponent<Linker>();
    EXPECT_EQ(sl->anchor, outside->GetTransform());
    EXPECT_EQ(sl->target, second->GetTransform()->Find("Barrel")->OwnerObject());
}

TEST_F(SceneDataTest, RequiredComponentsComeFirstAndAListedOneIsNotAddedTwice) {
    auto obj = MakeRef<SceneObject>("Panel");
    // Drops earlier entries so that the comparison below holds just the wake order of the
    // components added here.
    Journal().clear();
    auto needs = obj->AddComponent<NeedsProbe>();
    // The requirement also covers the transform: the plain one has been replaced by a
    // RectTransform.
    EXPECT_TRUE(RefCast<RectTransform>(obj->GetTransform()));
    ASSERT_EQ(obj->GetComponents<Probe>().size(), 1u);
    // The required probe is awake and enabled before the component that needs it wakes, so that
    // component can use it in its own Awake.
    EXPECT_EQ(Journal(), (Strings{"probe:Awake", "probe:OnEnable", "NeedsProbe:Awake"}));
    // A second NeedsProbe finds its requirement already met and adds no second probe.
    obj->AddComponent(rt::TypeOf<NeedsProbe>());
    EXPECT_EQ(obj->GetComponents<Probe>().size(), 1u);

    EXPECT_THROW(obj->AddComponent<NeedsAbstract>(), InvalidOperationException);
    // A requirement that can't be created makes the whole addition fail; the requesting component
    // isn't left on the object.
    EXPECT_FALSE(obj->GetComponent<NeedsAbstract>());

    // Listed after the component that required it: the added one takes the listed fields.
    auto built = BuildDormantObject(nlohmann::json::parse(R"({ "name": "Built", "components": [
        { "type": "EngineTests.NeedsProbe" }, { "type": "EngineTests.Probe", "fields": { "label": "listed" } } ] })"),
                                    "test");
    auto probes = built->GetComponents<Probe>();
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->label, "listed");
    Object::DestroyImmediate(built);
    // The same failure is reported as a format error when it comes from a description, since there
    // the data is at fault.
    EXPECT_THROW(
        BuildDormantObject(
            nlohmann::json::parse(R"({ "name": "X", "components": [ { "type": "EngineTests.NeedsAbstract" } ] })"),
            "test"),
        FormatException);
}

// The fields text is pasted as the value of the Linker's "fields" in the scene, and the message is
// a part that the error text must contain.
struct BadReference {
    const char* name;
    const char* fields;
    const char* message;
};
void PrintTo(const BadReference& c, std::ostream* os) { *os << c.name; }

class BadReferenceTest : public EngineTest, public ::testing::WithParamInterface<BadReference> {
protected:
    // Builds a scene file from the current case. B has a probe and its Child has none, which the
    // cases about missing and mismatched targets depend on.
    void PrepareApp() override {
        WriteAppFile("app.json", R"({ "scenes": ["Bad"] })");
        WriteAppFile("Scenes/Bad.scene.json",
                     std::string(R"({ "objects": [ { "name": "A", "components": [ { "type": "EngineTests.Linker",
                         "fields": )") +
                         GetParam().fields + R"( } ] },
                         { "name": "B", "components": [ { "type": "EngineTests.Probe" } ],
                           "children": [ { "name": "Child" } ] } ] })");
    }
};

TEST_P(BadReferenceTest, IsAFormatErrorNamingTheField) {
    try {
        SceneManager::LoadScene("Bad");
        FAIL() << "no error";
    } catch (const FormatException& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    // B's probe is valid and would have written to the journal, so an empty one shows that
    // references are checked before the first Awake.
    EXPECT_TRUE(Journal().empty());  // nothing woke
}

// The first case spells out the location prefix: scene name, root index and name, component index,
// then field and type. NoTopObject fails because a path starts at a root, and Child exists only
// below B. The $id form is refused when it appears in a file.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadReferenceTest,
    ::testing::Values(
        BadReference{"NoObject", R"({ "target": { "$ref": "B/Nope" } })",
                     "Bad.objects[0]/A.components[0]: field 'target' of 'EngineTests.Linker': no object at 'B/Nope'"},
        BadReference{"NoComponent", R"({ "probe": { "$ref": "B/Child" } })", "'B/Child' has no EngineTests.Probe"},
        BadReference{"NoTopObject", R"({ "probes": [ { "$ref": "Child" } ] })", "no object at 'Child'"},
        BadReference{"WrongType", R"({ "probe": { "$ref": "B", "type": "vorn.engine.Transform" } })",
                     "names a vorn.engine.Transform, not a EngineTests.Probe"},
        BadReference{"UnknownType", R"({ "target": { "$ref": "B", "type": "No.Such" } })", "unknown type 'No.Such'"},
        BadReference{"NotAReference", R"({ "target": "B" })", "must be null or an object"},
        BadReference{"UnknownMethod", R"({ "onFire": [ { "target": { "$ref": "A", "type": "EngineTests.Linker" },
                                                           "method": "Explode" } ] })",
                     "'EngineTests.Linker' has no public method 'Explode'"},
        BadReference{"CopyIdInAFile", R"({ "target": { "$id": 0 } })", "field 'target'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace EngineTests
