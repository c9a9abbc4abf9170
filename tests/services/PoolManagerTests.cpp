// Scene-object pools: reuse and clean-up timing in game time, groups, templates by name, hand-back of foreign
// objects, the auto-recycle timer, and churn across scene changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/SceneManager.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "services/PoolManager.h"
#include "tests/common/EngineFixture.h"

namespace VornServicesTests {
namespace {

using namespace VornGame::Core;
using vorn::Ref;
using vorn::engine::LogType;
using vorn::engine::Object;
using vorn::engine::SceneManager;
using vorn::engine::SceneObject;
using vorn::engine::Time;
using vorn::engine::Transform;

// Starts each test in the scene Start with a PoolManager obtained after that scene is loaded. The
// templates differ in one respect each: Bullet has no group, so idle copies hang directly below
// the manager; Spark names group E; Shell asks for destruction after 5 idle seconds.
class PoolManagerTest : public vorn::test::EngineFixture {
protected:
    void PrepareApp() override {
        WriteAppFile("app.json", R"({"scenes": ["Start", "Next"]})");
        WriteAppFile("Scenes/Start.scene.json", R"({"objects": [{"name": "Stage"}]})");
        WriteAppFile("Scenes/Next.scene.json", R"({"objects": [{"name": "Stage2"}]})");
        WriteAppFile("Resources/Templates/Bullet.template.json",
                     R"({"components": [{"type": "VornGame.Core.PoolObject"}], "children": [{"name": "Trail"}]})");
        WriteAppFile("Resources/Templates/Spark.template.json",
                     R"({"components": [{"type": "VornGame.Core.PoolObject", "fields": {"poolName": "E"}}]})");
        WriteAppFile("Resources/Templates/Shell.template.json",
                     R"({"components": [{"type": "VornGame.Core.PoolObject",
                          "fields": {"autoDestroy": true, "destroyInterval": 5}}]})");
        WriteAppFile("Resources/Templates/Plain.template.json", R"({})");
        // The index through which CreateObject("Bullet") finds a template: the entry is a resource
        // path, while the lookup uses only its last part. A name missing here takes the other
        // route, where an empty template is made in the scene.
        WriteAppFile("Resources/ResManager.asset.json", R"({"type": "VornGame.Core.ResManager", "fields": {
            "resDic": {"dic": [{"key": "SceneObject", "values": [
                {"resource": "Templates/Bullet"}, {"resource": "Templates/Spark"},
                {"resource": "Templates/Shell"}, {"resource": "Templates/Plain"}]}]}}})");
    }
    void SetUp() override {
        EngineFixture::SetUp();
        SceneManager::LoadScene("Start");
        manager = PoolManager::Instance();
        ASSERT_TRUE(manager);
    }
    void TearDown() override {
        // The fixture's own reference is dropped before the engine shuts down, so that it does not
        // outlive what it points into.
        manager = nullptr;
        EngineFixture::TearDown();
    }

    // Steps until `seconds` more of game time passed, in steps of `dt`.
    void Advance(float seconds, float dt = 0.5f) { Step(static_cast<int>(seconds / dt + 0.5f), dt); }
    // Returns a borrowed pointer: the temporary Ref ends with this statement, so the object itself
    // has to keep the component alive while the pointer is used.
    static PoolObject* PoolOf(const Ref<SceneObject>& object) { return object->GetComponent<PoolObject>().Get(); }
    static std::string ParentName(const Ref<SceneObject>& object) {
        // An object without a parent yields "<root>", so a failed expectation shows a readable
        // name instead of dereferencing an empty Ref.
        Ref<Transform> parent = object->GetTransform()->Parent();
        return parent ? parent->Name() : "<root>";
    }

    Ref<PoolManager> manager;
};

// Follows one copy through two hand-backs in steps of 0.05 s. The delay is 0.1 s, so an age of
// 0.05 s must give a new copy and an age of 0.2 s must give the old one.
TEST_F(PoolManagerTest, AHandedBackCopyIsReusedOnlyAfterTheReuseDelay) {
    Ref<SceneObject> first = manager->CreateObject("Bullet");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name(), "Bullet") << "a copy bears its template's name";
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_EQ(first->GetTransform()->ChildCount(), 1);

    Step(1, 0.05f);
    manager->Recycle(PoolOf(first));
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_EQ(ParentName(first), "PoolManager");
    EXPECT_TRUE(manager->Contains(PoolOf(first)));
    // destroyStartTime holds the game time of the latest hand-back; both the reuse delay and the
    // idle rules are measured from such a moment.
    EXPECT_FLOAT_EQ(PoolOf(first)->destroyStartTime, Time::GameTime());

    Step(1, 0.05f);
    Ref<SceneObject> second = manager->CreateObject("Bullet");
    EXPECT_NE(second, first) << "handed back 0.05 s ago: a second copy";
    EXPECT_TRUE(manager->Contains(PoolOf(first)));

    Step(2, 0.05f);
    manager->Recycle(PoolOf(first));  // again: one entry, a new hand-back time
    EXPECT_EQ(manager->IdleCount("Bullet"), 1u);
    EXPECT_FLOAT_EQ(PoolOf(first)->destroyStartTime, Time::GameTime());
    // This is 0.2 s after the first hand-back but only 0.05 s after the second. Had the second
    // call kept the old time, the copy would be due for reuse here.
    Step(1, 0.05f);
    EXPECT_NE(manager->CreateObject("Bullet"), first) << "the second hand-back restarted the delay";

    // Brings the age since the second hand-back to 0.05 + 0.15 = 0.2 s, past the delay.
    Step(3, 0.05f);
    first->GetTransform()->SetPosition({1, 2, 3});  // a reused copy keeps what it had
    Ref<SceneObject> reused = manager->CreateObject("Bullet", false);
    EXPECT_EQ(reused, first);
    EXPECT_FALSE(manager->Contains(PoolOf(first)));
    EXPECT_FALSE(reused->ActiveSelf()) << "created inactive as asked";
    EXPECT_EQ(reused->GetTransform()->Position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(ParentName(reused), "PoolTemp");
}

// Everything is handed back at 6 s, and passes fall at 10, 20, 30 s and so on. Shell copies go at
// the first pass that finds them idle for more than 5 s. Bullet sets no interval of its own and is
// expected to survive 114 s and be gone at 124 s.
TEST_F(PoolManagerTest, CleanUpRunsEveryTenSecondsOfGameTimeByTheIdleRules) {
    Advance(6);
    Ref<SceneObject> bullet = manager->CreateObject("Bullet");
    Ref<SceneObject> shell = manager->CreateObject("Shell");
    // None of the three Shell copies has been handed back yet, so they are distinct objects and
    // later sit next to each other in the list. A pass that skipped the entry after each removal
    // would leave one of them behind.
    std::vector<Ref<SceneObject>> pair = {manager->CreateObject("Shell"), manager->CreateObject("Shell")};
    Ref<SceneObject> busy = manager->CreateObject("Bullet");
    for (auto& o : {bullet, shell, pair[0], pair[1], busy}) manager->Recycle(PoolOf(o));
    busy->SetActive(true);  // listed but active: left alone by every pass

    Advance(4.5f);  // 10.5 s: the first pass saw the shells idle for 4 s
    EXPECT_TRUE(shell);
    Advance(10);  // 20.5 s: idle 14 s > 5 s
    EXPECT_FALSE(shell) << "autoDestroy with destroyInterval 5";
    EXPECT_FALSE(pair[0]);
    EXPECT_FALSE(pair[1]) << "consecutive entries go in the same pass";
    EXPECT_EQ(manager->IdleCount("Shell"), 0u);

    // Steps continue for 200 s but the game clock stays at 20.5 s. Passes driven by real time
    // would destroy the bullet here.
    Time::SetTimeScale(0);
    Advance(200);
    EXPECT_TRUE(bullet) << "no game time, no passes";
    Time::SetTimeScale(1);
    Advance(105);  // 125.5 s: the pass at 120 saw 114 s
    EXPECT_TRUE(bullet);
    Advance(5);  // the pass at 130 saw 124 s
    EXPECT_FALSE(bullet);
    EXPECT_TRUE(busy);
    // The one entry left is busy: activating it directly, without CreateObject, never took it off
    // the list.
    EXPECT_EQ(manager->IdleCount("Bullet"), 1u);
}

// Two different sources decide the place. A new copy goes below PoolTemp in the group named by its
// template, while a handed-back copy goes below the manager in the group named by its own
// poolName. Passing "G" for a template of group "E" makes the two visible.
TEST_F(PoolManagerTest, GroupsPlaceNewCopiesByTheTemplateAndHandedBackOnesByTheCopy) {
    Ref<SceneObject> spark = manager->CreateObject("Spark", true, nullptr, "G");
    ASSERT_TRUE(spark);
    EXPECT_EQ(ParentName(spark), "E") << "the template's group below the holder";
    EXPECT_EQ(spark->GetTransform()->Parent()->Parent()->Name(), "PoolTemp");
    EXPECT_EQ(PoolOf(spark)->poolName, "G");
    manager->Recycle(PoolOf(spark));
    EXPECT_EQ(ParentName(spark), "G");
    EXPECT_EQ(spark->GetTransform()->Parent()->Parent().Get(), manager->GetTransform().Get());

    auto parent = vorn::MakeRef<SceneObject>("Parent");
    parent->GetTransform()->SetPosition({10, 0, 0});
    // One second is well past the reuse delay, so the next request must take the parked copy.
    Advance(1);
    Ref<SceneObject> again = manager->CreateObject("Spark", true, parent->GetTransform().Get());
    EXPECT_EQ(again, spark);
    EXPECT_EQ(ParentName(again), "Parent");
    // The copy sat at the origin and its new parent is at x = 10, so keeping the world position
    // means a local x of -10. Keeping the local position instead would move the copy to x = 10.
    EXPECT_EQ(again->GetTransform()->Position(), glm::vec3(0, 0, 0)) << "world position kept";

    // The first copy is in use again, so a second one is made. No group is passed this time, and
    // its poolName stays as the template has it.
    Ref<SceneObject> other = manager->CreateObject("Spark");
    EXPECT_NE(other, spark);
    manager->Recycle(PoolOf(other));
    EXPECT_EQ(PoolOf(other)->poolName, "E") << "copied from the template";
    EXPECT_EQ(other->GetTransform()->Parent()->Name(), "E");
    EXPECT_EQ(other->GetTransform()->Parent()->Parent().Get(), manager->GetTransform().Get());
    // The reuse above passed no group, yet the copy returns to G: its poolName from the first
    // creation is still in place.
    manager->Recycle(PoolOf(spark));
    // The manager now has holders for both E and G below it, so the children are counted by name
    // rather than in total.
    int groupsNamedG = 0;
    for (int i = 0; i < manager->GetTransform()->ChildCount(); ++i)
        groupsNamedG += manager->GetTransform()->GetChild(i)->Name() == "G";
    EXPECT_EQ(groupsNamedG, 1) << "a group holder is made once";
    EXPECT_EQ(ParentName(spark), "G");
}

TEST_F(PoolManagerTest, TemplatesByNameAndTheirFailures) {
    // The cast selects the overload that takes a component; a null template gives an empty result
    // and does not throw.
    EXPECT_FALSE(manager->CreateObject(static_cast<PoolObject*>(nullptr)));

    // No template in the index (or one without a PoolObject): an empty one is made in the scene, which a scene
    // change destroys.
    Ref<PoolObject> made = manager->CreateObject<PoolObject>("Loose");
    ASSERT_TRUE(made);
    // Template and copy share the name "Loose", but the copy sits below PoolTemp. Searching only
    // the scene's roots therefore finds the template.
    Ref<SceneObject> empty;
    for (auto& root : SceneManager::GetActiveScene()->GetRootSceneObjects())
        if (root->Name() == "Loose") empty = root;
    ASSERT_TRUE(empty) << "the template stays in the scene beside its copy";
    EXPECT_EQ(empty->GetComponents<PoolObject>().size(), 1u);
    EXPECT_EQ(empty->GetTransform()->ChildCount(), 0);
    // The scene change takes the made template, its copy and the PoolTemp holder together. The
    // manager outlives it and must not go on using its references to them.
    SceneManager::LoadScene("Next");
    Step();
    EXPECT_FALSE(empty);
    EXPECT_FALSE(made) << "copies in use go with the scene";
    Ref<SceneObject> after = manager->CreateObject("Loose");
    ASSERT_TRUE(after) << "a dead template is resolved again";
    EXPECT_TRUE(SceneObject::Find("PoolTemp")) << "a new holder in the new scene";

    // A copy's own component serves as the template here. It is fetched before the destruction,
    // because afterwards the object can no longer be asked for it.
    Ref<PoolObject> dead = after->GetComponent<PoolObject>();
    Object::DestroyImmediate(after);
    EXPECT_FALSE(manager->CreateObject(dead.Get())) << "a destroyed template gives none";
    EXPECT_EQ(manager->CreateObject<PoolObject>()->Name(), "PoolObject") << "by the short type name";
}

TEST_F(PoolManagerTest, ClearSkipsDestroyedEntriesAndAlwaysEmptiesTheList) {
    std::vector<Ref<SceneObject>> copies;
    for (int i = 0; i < 3; ++i) copies.push_back(manager->CreateObject("Bullet"));
    Ref<SceneObject> inUse = manager->CreateObject("Bullet");
    for (auto& c : copies) manager->Recycle(PoolOf(c));
    // Puts a dead entry between two live ones, so Clear has to pass over it and still reach the
    // last copy.
    Object::DestroyImmediate(copies[1]);

    // The list is empty as soon as the call returns, whereas the objects are checked only after
    // the next step.
    manager->Clear("Bullet");
    EXPECT_EQ(manager->IdleCount("Bullet"), 0u);
    // A name that has no pool must be accepted without an error.
    manager->Clear("Nothing");
    Step();
    EXPECT_FALSE(copies[0]);
    EXPECT_FALSE(copies[2]);
    EXPECT_TRUE(inUse) << "copies in use are untouched";
    Advance(1);
    EXPECT_TRUE(manager->CreateObject("Bullet")) << "the template stays";
}

// A stranger was not made by the manager, so it has no pool to be reused from. It is parked below
// the manager and counted separately, once even when handed back twice, and only the idle rule
// removes it.
TEST_F(PoolManagerTest, ForeignObjectsAreParkedUntrackedAndStillCleanedUp) {
    auto stranger = vorn::MakeRef<SceneObject>("Stranger");
    Advance(1);
    PoolMgrExternal::Recycle(stranger->GetTransform().Get());
    Ref<PoolObject> added = stranger->GetComponent<PoolObject>();
    ASSERT_TRUE(added) << "a PoolObject is added";
    EXPECT_FALSE(stranger->ActiveSelf());
    EXPECT_EQ(ParentName(stranger), "PoolManager");
    EXPECT_FALSE(added->IsInPool());
    EXPECT_EQ(manager->UntrackedCount(), 1u);
    PoolMgrExternal::Recycle(stranger.Get());
    EXPECT_EQ(manager->UntrackedCount(), 1u);
    EXPECT_EQ(stranger->GetComponents<PoolObject>().size(), 1u);

    // The same name and an age of 5 s would be enough for reuse of a pooled copy, so only being
    // untracked keeps the stranger out.
    Advance(5);
    Ref<SceneObject> made = manager->CreateObject("Stranger");
    EXPECT_NE(made, stranger) << "never reused";
    // Unlike a null template, which gives an empty result, a null object handed back through this
    // entry point throws.
    EXPECT_THROW(PoolMgrExternal::Recycle(static_cast<SceneObject*>(nullptr)), vorn::NullReferenceException);

    // The stranger survives the scene change because it is parked below the manager. It was handed
    // back at 1 s, and the clock reaches 6 + 125 = 131 s.
    SceneManager::LoadScene("Next");
    Advance(125);  // the pass at 130 s saw it idle for 129 s
    EXPECT_FALSE(stranger) << "the idle rule reached it";
    EXPECT_EQ(manager->UntrackedCount(), 0u);
}

// Each case gives a copy a timer of 1 s and looks at 0.75 s and at 1.25 s, either side of its end.
// The flags state what is expected afterwards: whether the copy is active, whether it still exists
// and whether it is in the pool.
TEST_F(PoolManagerTest, TheTimerActsByItsStopActionAfterItsDuration) {
    struct Case {
        StopAction action;
        bool unscaled;
        bool active, alive, inPool;
    };
    const Case cases[] = {
        {StopAction::Recycle, false, false, true, true},        {StopAction::Disable, false, false, true, false},
        {StopAction::Destroy, false, false, false, false},      {StopAction::Callback, false, true, true, false},
        {static_cast<StopAction>(7), false, true, true, false}, {StopAction::Recycle, true, false, true, true},
    };
    for (const Case& c : cases) {
        // Tags a failure with the action's number times ten, plus one for unscaled time, so the
        // unknown action 7 shows as 70.
        SCOPED_TRACE(static_cast<int>(c.action) * 10 + c.unscaled);
        // Without this, the warning logged for action 7 would still be found in the case after it.
        ClearLogs();
        auto original = vorn::MakeRef<SceneObject>("Timed");
        // The original stays inactive, yet its copies start active: CreateObject's argument
        // decides, not the template's state.
        original->SetActive(false);
        Ref<PoolObject> settings = original->AddComponent<PoolObject>();
        settings->autoRecycle = true;
        settings->duration = 1;
        settings->stopAction = c.action;
        settings->unscaleTime = c.unscaled;
        // With game time frozen, only a timer that counts unscaled time can reach its end.
        if (c.unscaled) Time::SetTimeScale(0);
        Ref<SceneObject> object = manager->CreateObject(settings.Get());
        Ref<PoolObject> pooled = object->GetComponent<PoolObject>();
        Step(3, 0.25f);
        EXPECT_TRUE(object->ActiveSelf()) << "0.75 s";
        Step(2, 0.25f);
        // Restored before the next case, whose scaled timer would otherwise never run out.
        Time::SetTimeScale(1);
        EXPECT_EQ(bool(object), c.alive);
        EXPECT_EQ(Logged(LogType::Warning, "unknown stop action 7"), static_cast<int>(c.action) == 7);
        // Original and copy are both removed so that the next case, which uses the name "Timed"
        // again, does not start with a parked copy from this one.
        Object::DestroyImmediate(original);
        // A destroyed copy cannot be asked for its state, so the Destroy case ends here.
        if (!c.alive) continue;
        EXPECT_EQ(object->ActiveSelf(), c.active);
        EXPECT_EQ(pooled->IsInPool(), c.inPool);
        Object::DestroyImmediate(object);
    }
}

// Hands the copy back halfway through its 1 s timer. Disable is used as the stop action because it
// shows in ActiveSelf without involving the pool.
TEST_F(PoolManagerTest, HandingBackStopsTheTimerAndReuseStartsAFreshOne) {
    auto original = vorn::MakeRef<SceneObject>("Timed");
    Ref<PoolObject> pooledTemplate = original->AddComponent<PoolObject>();
    original->SetActive(false);
    pooledTemplate->autoRecycle = true;
    pooledTemplate->duration = 1;
    pooledTemplate->stopAction = StopAction::Disable;

    Ref<SceneObject> copy = manager->CreateObject(pooledTemplate.Get());
    Step(2, 0.25f);
    manager->Recycle(PoolOf(copy));
    Step(2, 0.25f);  // past the first timer's end: it was stopped
    EXPECT_EQ(manager->CreateObject(pooledTemplate.Get()), copy);
    // A timer that had only been paused at 0.5 s would end 0.5 s after reuse. Being active at 0.75
    // s therefore proves a fresh start.
    Step(3, 0.25f);
    EXPECT_TRUE(copy->ActiveSelf()) << "0.75 s into the fresh timer";
    Step(2, 0.25f);
    EXPECT_FALSE(copy->ActiveSelf());
}

// Churn: every frame a batch is made and handed back; scene changes in between destroy copies in use. The
// copies never exceed what the reuse delay needs (handed back within the last 0.1 s at 60 frames a second,
// plus the batch taken now), and the idle rule then takes them all.
//
// The plain build runs the full 10,000 a frame (about 4 s); asan and tsan run 50 (some 35 times the cost
// per object); VORN_CHURN_BATCH sets another size.
int ChurnBatch() {
    // Text that is no number, zero or a negative value becomes a batch of 1, so the test never
    // runs with an empty batch.
    if (const char* text = std::getenv("VORN_CHURN_BATCH")) return std::max(1, std::atoi(text));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 50;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // GCC sets the __SANITIZE_ macros tested above, while Clang answers through __has_feature.
    // That query needs an #if of its own, because a preprocessor without it cannot parse the call.
    return 50;
#endif
#endif
    return 10000;
}

TEST_F(PoolManagerTest, ChurnAcrossSceneChangesStaysWithinTheRules) {
    const int batch = ChurnBatch();
    const int frames = 600;
    // At 60 frames a second the 0.1 s delay lasts six frames, so about six or seven batches are
    // waiting at once. For a batch of 50 the limit is 400, and the peak must reach at least 300.
    const std::size_t bound = 8 * static_cast<std::size_t>(batch);
    std::vector<Ref<SceneObject>> objects(static_cast<std::size_t>(batch));
    std::size_t most = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        for (auto& o : objects) o = manager->CreateObject("Bullet");
        // Happens at frames 50, 150 and so on to 550, six times, alternating between Next and
        // Start. The last change loads Start.
        if (frame % 100 == 50) {
            // A scene change while a tenth of the batch is out: those go with the scene, and handing them
            // back afterwards does nothing.
            const auto out = objects.size() / 10;
            // References to the components are kept because their objects are about to be
            // destroyed; a batch of 50 leaves 5 out and hands back 45.
            std::vector<Ref<PoolObject>> leftOut;
            for (std::size_t i = objects.size() - out; i < objects.size(); ++i)
                leftOut.emplace_back(PoolOf(objects[i]));
            for (std::size_t i = 0; i + out < objects.size(); ++i) manager->Recycle(PoolOf(objects[i]));
            SceneManager::LoadScene(frame % 200 == 50 ? "Next" : "Start");
            // The copies must be dead as soon as LoadScene returns, without a step in between.
            for (auto& p : leftOut) ASSERT_FALSE(p);
            for (auto& p : leftOut) manager->Recycle(p.Get());
        } else {
            for (auto& o : objects) manager->Recycle(PoolOf(o));
        }
        Step(1, 1.0f / 60.0f);
        // Bullet has no group, so each parked copy is a direct child of the manager and the child
        // count must equal the list's size. A difference means a copy was parked without an entry,
        // or an entry lost its object.
        const auto parked = static_cast<std::size_t>(manager->GetTransform()->ChildCount());
        ASSERT_EQ(parked, manager->IdleCount("Bullet")) << "frame " << frame;
        ASSERT_LE(parked, bound) << "frame " << frame;
        most = std::max(most, parked);
    }
    EXPECT_GE(most, static_cast<std::size_t>(6 * batch)) << "reuse waited for its delay";
    for (auto& o : objects) o = nullptr;
    Step(1);
    EXPECT_EQ(SceneManager::GetActiveScene()->RootCount(), 2) << "the stage and one holder: " << most;

    // The last copies were handed back about 10 s into the test. The idle limit ends before 124 s,
    // so a pass no later than the one at about 140 s takes them.
    Advance(130, 1.0f);
    Step(1);
    EXPECT_EQ(manager->GetTransform()->ChildCount(), 0);
    EXPECT_EQ(manager->IdleCount("Bullet"), 0u);
}

}  // namespace
}  // namespace VornServicesTests
