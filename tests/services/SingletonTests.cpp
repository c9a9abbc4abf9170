// The engine-object singleton bases, through the real engine: scenes from files, templates from the built-in
// resource index, frames stepped.

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/engine/SceneManager.h"
#include "platform/rt/Exception.h"
#include "services/BehaviourSimpleSingleton.h"
#include "services/EntitySingleton.h"
#include "services/SceneSingleton.h"
#include "services/SimpleSingleton.h"
#include "tests/services/ServicesTestSupport.h"

namespace VornServicesTests {

using namespace VornGame::Core;
using vorn::Ref;
using vorn::engine::Object;
using vorn::engine::SceneManager;
using vorn::engine::SceneObject;
using Strings = std::vector<std::string>;

// Runs the singleton bases in a live engine and judges them by the order of hook calls, the number
// of live objects and the references they hand out. Probe hooks write their names to the shared
// Journal(), scenes come from JSON files, and Step() runs the frames in which OnStart arrives.
// SceneSingleton searches the scene and otherwise creates an object, BehaviourSimpleSingleton
// records whichever instance woke last, EntitySingleton copies a template found through
// ResManager's index, and SimpleSingleton holds a plain object. Each fixture prepares its files
// before a test first asks for an instance, because that first success settles the outcome.
class SceneProbe : public SceneSingleton<SceneProbe> {
    VORN_CLASS(SceneProbe, SceneSingleton<SceneProbe>)
public:
    int value = 0;
    // A raw pointer used for comparison alone; it does not keep the probe alive.
    SceneProbe* seenInAwake = nullptr;

protected:
    void OnAwake() override {
        Note("SceneProbe:OnAwake");
        // Asks for the singleton from inside its own wake, which works because the instance is
        // recorded before this hook runs.
        seenInAwake = Instance().Get();
    }
    // Reached when Instance() creates the object, not when a scene file places it.
    void OnCreate() override { Note("SceneProbe:OnCreate"); }
    void OnStart() override { Note("SceneProbe:OnStart"); }
};

// Asks for the SceneProbe while its scene is still waking.
class ProbeCaller : public vorn::engine::Behaviour {
    VORN_CLASS(ProbeCaller, vorn::engine::Behaviour)
public:
    SceneProbe* found = nullptr;

protected:
    // In the Waking scene this component is listed ahead of SceneProbe, so the search runs before
    // the probe has woken.
    void Awake() override {
        Note("ProbeCaller:Awake");
        found = SceneProbe::Instance().Get();
    }
};

// Its constructor fails while `fail` is set.
class FlakyProbe : public SceneSingleton<FlakyProbe> {
    VORN_CLASS(FlakyProbe, SceneSingleton<FlakyProbe>)
public:
    // Static, so its value outlives a test; SetUp puts it back to false.
    static inline bool fail = false;
    FlakyProbe() {
        if (fail) throw vorn::InvalidOperationException("flaky construction");
    }
};

class SimpleProbe : public BehaviourSimpleSingleton<SimpleProbe> {
    VORN_CLASS(SimpleProbe, BehaviourSimpleSingleton<SimpleProbe>)
public:
    // Filled from the scene file before OnAwake, which is why the journal can tell the twins apart
    // from their first hook on.
    std::string label;

protected:
    void OnAwake() override { Note(label + ":OnAwake"); }
    void OnStart() override { Note(label + ":OnStart"); }
};

class EntityProbe : public EntitySingleton<EntityProbe> {
    VORN_CLASS(EntityProbe, EntitySingleton<EntityProbe>)
public:
    int value = 0;

protected:
    void OnAwake() override { Note("EntityProbe:OnAwake"); }
    void OnStart() override { Note("EntityProbe:OnStart"); }
};

// A plain type with no engine base. The static count survives the objects, while hits starts at 0
// in each new one, so together they show whether a fresh object was made.
struct Counter {
    static inline int made = 0;
    Counter() { ++made; }
    int hits = 0;
};

VORN_TYPE(SceneProbe).Field("value", &SceneProbe::value);
VORN_TYPE(ProbeCaller);
VORN_TYPE(FlakyProbe);
VORN_TYPE(SimpleProbe).Field("label", &SimpleProbe::label);
VORN_TYPE(EntityProbe).Field("value", &EntityProbe::value);

namespace {

class SingletonTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        // The journal is shared between tests, so it is emptied before the base SetUp starts the
        // engine and hooks can write to it.
        Journal().clear();
        FlakyProbe::fail = false;
        EngineFixture::SetUp();
    }
    void PrepareApp() override {
        WriteAppFile("app.json", R"({"scenes": ["First", "Second", "Placed", "Waking", "Twins"]})");
        WriteAppFile("Scenes/First.scene.json", R"({"objects": [{"name": "Floor"}]})");
        WriteAppFile("Scenes/Second.scene.json", R"({"objects": []})");
        WriteAppFile("Scenes/Placed.scene.json",
                     R"({"objects": [{"name": "Placed", "components": [
                           {"type": "VornServicesTests.SceneProbe", "fields": {"value": 5}}]}]})");
        // The order of the components matters: the caller wakes first and must find a probe that
        // is present but still asleep.
        WriteAppFile("Scenes/Waking.scene.json",
                     R"({"objects": [{"name": "B", "components": [{"type": "VornServicesTests.ProbeCaller"},
                                                                  {"type": "VornServicesTests.SceneProbe"}]}]})");
        // Two instances of one singleton type, told apart by label, to show which one wins.
        WriteAppFile("Scenes/Twins.scene.json",
                     R"({"objects": [
                           {"name": "One", "components": [{"type": "VornServicesTests.SimpleProbe", "fields": {"label": "one"}}]},
                           {"name": "Two", "components": [{"type": "VornServicesTests.SimpleProbe", "fields": {"label": "two"}}]}]})");
    }
    template <class T>
    static std::size_t Count() {
        return Object::FindObjectsOfType<T>().size();
    }
};

TEST_F(SingletonTest, SceneSingletonIsCreatedOnFirstAccessWithItsHooksAndSurvivesSceneChanges) {
    SceneManager::LoadScene("First");
    Ref<SceneProbe> probe = SceneProbe::Instance();
    ASSERT_TRUE(probe);
    EXPECT_EQ(Journal(), (Strings{"SceneProbe:OnAwake", "SceneProbe:OnCreate"})) << "both before Instance returns";
    // The probe saw itself during OnAwake, so asking there neither returned none nor made a second
    // one.
    EXPECT_EQ(probe->seenInAwake, probe.Get()) << "recorded before OnAwake";
    EXPECT_EQ(probe->GetSceneObject()->Name(), "SceneProbe");
    EXPECT_EQ(Count<SceneProbe>(), 1u);
    // OnStart waits for a frame; the two earlier hooks ran inside Instance().
    Step();
    EXPECT_EQ(Journal(), (Strings{"SceneProbe:OnAwake", "SceneProbe:OnCreate", "SceneProbe:OnStart"}));
    EXPECT_EQ(SceneProbe::Instance(), probe);

    SceneManager::LoadScene("Second");
    Step();
    EXPECT_TRUE(probe) << "kept across the scene change";
    EXPECT_EQ(SceneProbe::Instance(), probe);
    // Still three entries: the scene change ran no hook again.
    EXPECT_EQ(Journal().size(), 3u);

    Object::DestroyImmediate(probe->GetSceneObject());
    EXPECT_TRUE(SceneProbe::Instance() == nullptr) << "none for good once one has woken";
    EXPECT_EQ(Count<SceneProbe>(), 0u) << "nothing created again";
    // A destroyed instance raises a different exception from one that never existed, which gives
    // NullReferenceException.
    EXPECT_THROW(SceneProbe::Instance()->value = 1, vorn::MissingReferenceException);
}

TEST_F(SingletonTest, SceneSingletonPlacedInASceneNeverGetsOnCreate) {
    SceneManager::LoadScene("Placed");
    Ref<SceneProbe> probe = SceneProbe::Instance();
    ASSERT_TRUE(probe);
    // The value 5 comes from the scene file, so Instance() found the placed probe instead of
    // creating one with the default 0.
    EXPECT_EQ(probe->value, 5);
    EXPECT_EQ(probe->GetSceneObject()->Name(), "Placed");
    Step();
    EXPECT_EQ(Journal(), (Strings{"SceneProbe:OnAwake", "SceneProbe:OnStart"}));
    EXPECT_EQ(Count<SceneProbe>(), 1u);
}

TEST_F(SingletonTest, SceneSingletonFoundBeforeItWakesGetsItsHooksFromItsOwnWake) {
    SceneManager::LoadScene("Waking");
    auto caller = Object::FindObjectOfType<ProbeCaller>();
    ASSERT_TRUE(caller);
    ASSERT_EQ(Count<SceneProbe>(), 1u) << "the search found the probe next to the caller; nothing was created";
    EXPECT_EQ(caller->found, Object::FindObjectOfType<SceneProbe>().Get());
    Step();
    // OnCreate is absent and OnAwake appears once, after the caller's: being found early neither
    // woke the probe nor marked it as created.
    EXPECT_EQ(Journal(), (Strings{"ProbeCaller:Awake", "SceneProbe:OnAwake", "SceneProbe:OnStart"}));
}

TEST_F(SingletonTest, SceneSingletonWhoseFirstCreationFailsIsCreatedOnTheNextAccess) {
    FlakyProbe::fail = true;
    EXPECT_THROW(FlakyProbe::Instance(), vorn::InvalidOperationException);
    // The created object is named after its type, so a leftover would be found under this name.
    EXPECT_FALSE(SceneObject::Find("FlakyProbe")) << "the half-made object is gone";
    // A failed creation must not count as the decision, or this call would return none instead of
    // throwing.
    EXPECT_THROW(FlakyProbe::Instance(), vorn::InvalidOperationException) << "tried again, not none for good";

    FlakyProbe::fail = false;
    Ref<FlakyProbe> probe = FlakyProbe::Instance();
    ASSERT_TRUE(probe);
    EXPECT_EQ(Count<FlakyProbe>(), 1u);
}

// Inside a requires expression r is a named object, an lvalue. Operations limited to temporaries
// therefore do not match, and the concept is false for such a type.
template <class R>
concept DereferencedWhenNamed = requires(R& r) {
    r.operator->();
    *r;
};
template <class R>
concept TestedWhenNamed = requires(const R& r) {
    static_cast<bool>(r);
    r == nullptr;
};
template <class R>
concept ReadWhenNamed = requires(const R& r) {
    r.Get();
};
// Checks the conversion from a named value; a Ref made straight from Instance() is still allowed
// and is used throughout these tests.
template <class R>
concept KeptAsRefWhenNamed = requires(const R& r) {
    Ref<SimpleProbe>(r);
};

// What Instance() hands out lives only in the expression that asked for it: it cannot be copied, moved or used
// once named, so nothing can keep it past a replacement of the singleton (that frees the old instance). A Ref,
// which holds a count, is what keeps one (BehaviourSimpleSingletonFollowsTheLastWakeAndCreatesNothing).
TEST_F(SingletonTest, WhatInstanceHandsOutIsUsableOnlyAsATemporary) {
    using Handed = SingletonRef<SimpleProbe>;
    // These facts are settled at compile time, but EXPECT reports a broken one as a test failure
    // instead of stopping the build.
    EXPECT_FALSE(std::is_copy_constructible_v<Handed>);
    EXPECT_FALSE(std::is_move_constructible_v<Handed>);
    EXPECT_FALSE(std::is_copy_assignable_v<Handed>);
    EXPECT_FALSE(std::is_move_assignable_v<Handed>);
    EXPECT_FALSE(DereferencedWhenNamed<Handed>);
    EXPECT_FALSE(TestedWhenNamed<Handed>);
    EXPECT_FALSE(ReadWhenNamed<Handed>);
    EXPECT_FALSE(KeptAsRefWhenNamed<Handed>);
    // A control case: without it, a mistake in the concept's own expressions would also give false
    // above and go unnoticed.
    EXPECT_TRUE(DereferencedWhenNamed<Ref<SimpleProbe>>) << "the probes themselves work";
}

TEST_F(SingletonTest, NoneInstanceFailsWithAClearErrorOnUse) {
    EXPECT_FALSE(SimpleProbe::Instance());
    EXPECT_THROW(SimpleProbe::Instance()->label = "x", vorn::NullReferenceException);
}

TEST_F(SingletonTest, BehaviourSimpleSingletonFollowsTheLastWakeAndCreatesNothing) {
    // Asking does not create: the count stays 0, unlike with SceneSingleton.
    EXPECT_FALSE(SimpleProbe::Instance());
    EXPECT_EQ(Count<SimpleProbe>(), 0u);

    SceneManager::LoadScene("Twins");
    Step();
    // Both objects wake before either starts, and "two" wakes last, so it is the recorded
    // instance.
    EXPECT_EQ(Journal(), (Strings{"one:OnAwake", "two:OnAwake", "one:OnStart", "two:OnStart"}));
    ASSERT_TRUE(SimpleProbe::Instance() != nullptr);
    EXPECT_EQ(SimpleProbe::Instance()->label, "two");

    Ref<SimpleProbe> two = SimpleProbe::Instance();
    Object::DestroyImmediate(two->GetSceneObject());
    EXPECT_FALSE(SimpleProbe::Instance()) << "not cleared, and not the other one";
    // The recorded pointer still equals the destroyed object's, while the truth test above already
    // reports it as gone.
    EXPECT_EQ(SimpleProbe::Instance().Get(), two.Get());

    // With "two" destroyed, the search can find no other probe than "one".
    Ref<SimpleProbe> one = Object::FindObjectOfType<SimpleProbe>();
    SimpleProbe::SetInstance(one.Get());
    EXPECT_EQ(SimpleProbe::Instance(), one);
    SceneManager::LoadScene("Second");
    EXPECT_FALSE(SimpleProbe::Instance()) << "unloaded with its scene";
}

class EntitySingletonTest : public SingletonTest {
protected:
    // Adds the template but no index; each test writes the index it needs, or goes without one at
    // first.
    void PrepareApp() override {
        SingletonTest::PrepareApp();
        WriteAppFile("Resources/Templates/EntityProbe.template.json",
                     R"({"components": [{"type": "VornServicesTests.EntityProbe", "fields": {"value": 42}}]})");
    }
    // The argument is the JSON array for the SceneObject bucket: "[]" gives an index that loads
    // but offers no template.
    void WriteIndex(const std::string& values) {
        WriteAppFile("Resources/ResManager.asset.json",
                     R"({"type": "VornGame.Core.ResManager", "fields": {"resDic": {"dic": [
                           {"key": "SceneObject", "values": )" +
                         values + "}]}}}");
    }
};

TEST_F(EntitySingletonTest, CopiesTheTemplateNamedAfterTheTypeOnce) {
    WriteIndex(R"([{"resource": "Templates/EntityProbe"}])");
    SceneManager::LoadScene("First");
    Ref<EntityProbe> probe = EntityProbe::Instance();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->value, 42) << "a copy of the template";
    EXPECT_EQ(probe->GetSceneObject()->Name(), "EntityProbe") << "no copy suffix";
    Step();
    // One wake and one start: the template itself runs no hooks, just its copy.
    EXPECT_EQ(Journal(), (Strings{"EntityProbe:OnAwake", "EntityProbe:OnStart"}));

    SceneManager::LoadScene("Second");
    EXPECT_EQ(EntityProbe::Instance(), probe) << "kept across the scene change";
    Object::DestroyImmediate(probe->GetSceneObject());
    EXPECT_FALSE(EntityProbe::Instance());
    EXPECT_EQ(Count<EntityProbe>(), 0u) << "decided once: never created again";
}

TEST_F(EntitySingletonTest, WithoutATemplateItIsABareObject) {
    // An index without a matching template is accepted and leads to a bare object with the default
    // value 0; a missing index, tested below, is an error.
    WriteIndex("[]");
    Ref<EntityProbe> probe = EntityProbe::Instance();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->value, 0);
    EXPECT_EQ(probe->GetSceneObject()->Name(), "EntityProbe");
    EXPECT_EQ(Count<EntityProbe>(), 1u);
}

TEST_F(EntitySingletonTest, AFailedFirstCreationLeavesNothingDecided) {
    // No index at all, then a broken one: the caller hears of it each time, and nothing is made.
    EXPECT_THROW(EntityProbe::Instance(), vorn::NullReferenceException);
    // The broken file gives a different exception from the missing one, so the index was read
    // again and not remembered as none.
    WriteAppFile("Resources/ResManager.asset.json", "{ not json");
    EXPECT_THROW(EntityProbe::Instance(), vorn::FormatException);
    EXPECT_EQ(Count<EntityProbe>(), 0u);

    // The two failures recorded neither an index nor an instance, so the same call now succeeds
    // and copies the template.
    WriteIndex(R"([{"resource": "Templates/EntityProbe"}])");
    Ref<EntityProbe> probe = EntityProbe::Instance();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->value, 42);
}

TEST_F(SingletonTest, SimpleSingletonIsOneObjectUntilTheEngineIsReset) {
    // The count is static and may hold constructions from earlier in the same process.
    Counter::made = 0;
    Counter* first = SimpleSingleton<Counter>::Instance();
    first->hits = 3;
    EXPECT_EQ(SimpleSingleton<Counter>::Instance(), first);
    EXPECT_EQ(Counter::made, 1);
    // The next access constructs a second Counter: hits is 0 again instead of 3, and made rises to
    // 2. From here on, first no longer points at the current instance.
    vorn::engine::Engine::Reset();
    EXPECT_EQ(SimpleSingleton<Counter>::Instance()->hits, 0);
    EXPECT_EQ(Counter::made, 2);
}

}  // namespace
}  // namespace VornServicesTests
