/*
 * Steps the engine frame by frame and compares the callbacks that probes wrote to the shared
 * journal with the expected order. The tests cover waking, starting, updating, disabling and
 * destroying, also when a callback throws or changes objects while the engine is calling it.
 * Adding a probe to an active object runs Awake and OnEnable at once, while Start and the updates
 * need a Step, so the place of each Step and each journal clear decides what a test sees. The
 * parameterized cases at the end pin down which behaviours still get their turn when another one
 * changes them in mid-pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Exception.h"
#include "tests/engine/EngineTestTypes.h"

using namespace vorn;
using namespace vorn::engine;
using Strings = std::vector<std::string>;

namespace EngineTests {
namespace {

class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, CallbacksRunInOrderThroughEnableDisableAndDestroy) {
    auto obj = MakeRef<SceneObject>("Hero");
    auto p = AddProbe(*obj, "a");
    EXPECT_EQ(Of("a"), (Strings{"Awake", "OnEnable"}));  // at once on an active object
    Step();
    Step();
    EXPECT_EQ(Of("a"), (Strings{"Awake", "OnEnable", "Start", "Update", "LateUpdate", "Update", "LateUpdate"}));

    Journal().clear();
    // Deactivating gives OnDisable and an idle frame, and activating gives OnEnable. Disabling the
    // component before the next Step repeats that pair, so only the last Step adds Update and
    // LateUpdate.
    obj->SetActive(false);
    Step();
    obj->SetActive(true);  // no second Awake or Start
    p->SetEnabled(false);
    Step();
    p->SetEnabled(true);
    Step();
    EXPECT_EQ(Of("a"), (Strings{"OnDisable", "OnEnable", "OnDisable", "OnEnable", "Update", "LateUpdate"}));

    Journal().clear();
    Object::Destroy(obj);
    EXPECT_TRUE(obj);  // deferred to the end of the frame
    Step();
    // The object still takes part in the frame that destroys it, and teardown comes after
    // LateUpdate. The handle then tests false although this variable still refers to the object.
    EXPECT_EQ(Of("a"), (Strings{"Update", "LateUpdate", "OnDisable", "OnDestroy"}));
    EXPECT_FALSE(obj);
}

TEST_F(LifecycleTest, InactiveObjectWakesWhenActivatedAndDisabledBehaviourStartsWhenEnabled) {
    auto obj = MakeRef<SceneObject>("Sleeper");
    obj->SetActive(false);
    AddProbe(*obj, "s");
    Step();
    EXPECT_TRUE(Of("s").empty());
    obj->SetActive(true);
    EXPECT_EQ(Of("s"), (Strings{"Awake", "OnEnable"}));

    auto other = MakeRef<SceneObject>("Other");
    auto d = AddProbe(*other, "d");
    // The probe woke on being added but has not started. Disabling it holds Start back until the
    // first frame after it is enabled again.
    d->SetEnabled(false);
    Step();
    EXPECT_EQ(Of("d"), (Strings{"Awake", "OnEnable", "OnDisable"}));
    d->SetEnabled(true);
    Step();
    EXPECT_EQ(Of("d"), (Strings{"Awake", "OnEnable", "OnDisable", "OnEnable", "Start", "Update", "LateUpdate"}));
}

TEST_F(LifecycleTest, UpdatesFollowCreationOrderEvenWhenWokenLater) {
    auto late = MakeRef<SceneObject>("Late");
    late->SetActive(false);
    AddProbe(*late, "first");  // created first, wakes last
    auto a = MakeRef<SceneObject>("A");
    AddProbe(*a, "second");
    AddProbe(*a, "third");
    Step();
    late->SetActive(true);
    // This frame lets the late probe start, so the journal compared below holds updates only.
    Step();
    Journal().clear();
    Step();
    // The two passes are separate: every Update comes before the first LateUpdate, and both follow
    // creation order.
    EXPECT_EQ(Journal(), (Strings{"first:Update", "second:Update", "third:Update", "first:LateUpdate",
                                  "second:LateUpdate", "third:LateUpdate"}));
}

struct ThrowCase {
    const char* callback;
};
// GoogleTest finds this through the argument's namespace and uses it to print the parameter by its
// callback name.
void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.callback; }

class ThrowingCallbackTest : public EngineTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ThrowingCallbackTest, IsLoggedAndTheFrameGoesOn) {
    auto obj = MakeRef<SceneObject>("Mixed");
    Probe::NextLabel() = "bad";
    // Set the failing callback before the object wakes.
    obj->SetActive(false);
    // On an active object AddComponent would run Awake before throwIn could be set, and the Awake
    // case would throw nothing.
    auto bad = obj->AddComponent<Probe>();
    bad->throwIn = GetParam().callback;
    obj->SetActive(true);
    AddProbe(*obj, "good");
    Step(2);
    EXPECT_EQ(Of("good"), (Strings{"Awake", "OnEnable", "Start", "Update", "LateUpdate", "Update", "LateUpdate"}));
    // Awake, OnEnable and Start once, then Update and LateUpdate in two frames, make seven. The
    // failing call counts because Note records before it throws.
    EXPECT_EQ(Of("bad").size(), 7u);  // every callback still ran
    auto errors = Logs(LogType::Exception);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(std::string("bad fails in ") + GetParam().callback), std::string::npos) << errors[0];
}

// The callback names double as test name suffixes, so they must stay unique and free of
// punctuation.
INSTANTIATE_TEST_SUITE_P(Callbacks, ThrowingCallbackTest,
                         ::testing::Values(ThrowCase{"Awake"}, ThrowCase{"OnEnable"}, ThrowCase{"Start"},
                                           ThrowCase{"Update"}, ThrowCase{"LateUpdate"}),
                         [](const auto& info) { return std::string(info.param.callback); });

TEST_F(LifecycleTest, DestroyedObjectComparesEqualToNoneAndThrowsOnLiveAccess) {
    auto obj = MakeRef<SceneObject>("Gone");
    auto p = AddProbe(*obj, "p");
    auto t = obj->GetTransform();
    // The variables above keep their references, so the destroyed objects can still be examined
    // below.
    Object::DestroyImmediate(obj);

    EXPECT_TRUE(obj == nullptr);
    EXPECT_FALSE(p);
    EXPECT_FALSE(t);
    EXPECT_EQ(obj->Name(), "Gone");  // plain fields stay readable
    EXPECT_EQ(p->label, "p");
    EXPECT_THROW(obj->GetComponent<Probe>(), MissingReferenceException);
    EXPECT_THROW(obj->AddComponent<Probe>(), MissingReferenceException);
    EXPECT_THROW(obj->GetTransform(), MissingReferenceException);
    EXPECT_THROW(p->GetSceneObject(), MissingReferenceException);
    EXPECT_THROW(p->SetEnabled(false), MissingReferenceException);
    EXPECT_EQ(Of("p"), (Strings{"Awake", "OnEnable", "OnDisable", "OnDestroy"}));
    EXPECT_TRUE(SceneManager::GetActiveScene()->GetRootSceneObjects().empty());
    Step();  // a destroyed behaviour is never called again
    EXPECT_EQ(Of("p").size(), 4u);
}

TEST_F(LifecycleTest, DestroyedEventsFireOnceForComponentsThenObject) {
    auto obj = MakeRef<SceneObject>("Evented");
    auto p = AddProbe(*obj, "p");
    Strings order;
    p->OnDestroyed().Add([&] { order.push_back("component"); });
    obj->OnDestroyed().Add([&] { order.push_back("object"); });
    Object::Destroy(obj);
    // A second request in the same frame must not fire the events again.
    Object::Destroy(obj);
    Step(2);
    EXPECT_EQ(order, (Strings{"component", "object"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    auto obj = MakeRef<SceneObject>("Spawner");
    auto spawner = AddProbe(*obj, "spawner");
    spawner->onUpdate = [](Probe& self) {
        // Clears the hook so that only the first Update adds a child.
        self.onUpdate = nullptr;
        AddProbe(*self.GetSceneObject(), "child");
    };
    Step();  // the spawner's first Update adds the child
    // The frame's start-up step was over when the child was added, so it gets neither Start nor
    // LateUpdate in that frame.
    EXPECT_EQ(Of("child"), (Strings{"Awake", "OnEnable"}));
    Step();
    EXPECT_EQ(Of("child"), (Strings{"Awake", "OnEnable", "Start", "Update", "LateUpdate"}));
}

TEST_F(LifecycleTest, BehaviourDestroyingItselfInUpdateIsSafe) {
    auto a = MakeRef<SceneObject>("Deferred");
    auto b = MakeRef<SceneObject>("Immediate");
    // A deferred destroy lets the object finish the frame, so LateUpdate still appears in its
    // journal. The immediate one below tears the object down inside Update, and LateUpdate is
    // missing.
    AddProbe(*a, "deferred")->onUpdate = [](Probe& self) { Object::Destroy(self.GetSceneObject()); };
    AddProbe(*b, "immediate")->onUpdate = [](Probe& self) { Object::DestroyImmediate(self.GetSceneObject()); };
    AddProbe(*b, "sibling");
    a = nullptr;  // the engine keeps what it calls alive
    b = nullptr;
    Step(2);
    EXPECT_EQ(Of("deferred"),
              (Strings{"Awake", "OnEnable", "Start", "Update", "LateUpdate", "OnDisable", "OnDestroy"}));
    EXPECT_EQ(Of("immediate"), (Strings{"Awake", "OnEnable", "Start", "Update", "OnDisable", "OnDestroy"}));
    // Every Start ran before the first Update, so the sibling has started; it is destroyed before
    // its own turn and gets no Update.
    EXPECT_EQ(Of("sibling"), (Strings{"Awake", "OnEnable", "Start", "OnDisable", "OnDestroy"}));
    EXPECT_TRUE(SceneManager::GetActiveScene()->GetRootSceneObjects().empty());
}

TEST_F(LifecycleTest, ChildDestroyingItsParentFromOnDestroyIsSafe) {
    auto parent = MakeRef<SceneObject>("Parent");
    auto child = MakeRef<SceneObject>("Child");
    child->GetTransform()->SetParent(parent->GetTransform().Get());
    AddProbe(*parent, "parent");
    // Destroying the child starts the destruction of its parent, while the child is still attached
    // to it and in the middle of its own teardown. The journals below show that each of the two
    // still gets OnDisable and OnDestroy exactly once.
    AddProbe(*child, "child")->onDestroy = [](Probe& self) {
        Object::DestroyImmediate(self.GetTransform()->Parent()->GetSceneObject());
    };
    Step();
    Object::DestroyImmediate(child);
    EXPECT_FALSE(child);
    EXPECT_FALSE(parent);
    EXPECT_EQ(Of("child"), (Strings{"Awake", "OnEnable", "Start", "Update", "LateUpdate", "OnDisable", "OnDestroy"}));
    EXPECT_EQ(Of("parent"), (Strings{"Awake", "OnEnable", "Start", "Update", "LateUpdate", "OnDisable", "OnDestroy"}));
    EXPECT_TRUE(SceneManager::GetActiveScene()->GetRootSceneObjects().empty());
}

TEST_F(LifecycleTest, HierarchyPropagatesActivityAndFindsComponents) {
    auto root = MakeRef<SceneObject>("Root");
    auto panel = MakeRef<SceneObject>("Panel");
    auto title = MakeRef<SceneObject>("Title");
    panel->GetTransform()->SetParent(root->GetTransform());
    title->GetTransform()->SetParent(panel->GetTransform());
    root->GetTransform()->SetLocalPosition({10, 0, 0});
    title->GetTransform()->SetPosition({12, 1, 0});
    // The panel sits at the root's position, so the local value is (12, 1, 0) - (10, 0, 0) = (2,
    // 1, 0).
    EXPECT_EQ(title->GetTransform()->LocalPosition(), glm::vec3(2, 1, 0));
    auto p = AddProbe(*title, "title");

    // Three objects exist, but the two with a parent do not count as roots.
    EXPECT_EQ(SceneManager::GetActiveScene()->RootCount(), 1);
    EXPECT_EQ(root->GetTransform()->Find("Panel/Title"), title->GetTransform());
    EXPECT_EQ(SceneObject::Find("Root/Panel/Title"), title);
    EXPECT_EQ(SceneObject::Find("Title"), title);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), p);
    // The search upwards begins with the object itself, so it finds the title's own transform and
    // not the panel's.
    EXPECT_EQ(title->GetComponentInParent<Transform>(), title->GetTransform());
    EXPECT_EQ(Object::FindObjectOfType<Probe>(), p);

    root->SetActive(false);
    EXPECT_EQ(Of("title").back(), "OnDisable");
    EXPECT_FALSE(title->ActiveInHierarchy());
    // Only the root was switched off; the title keeps its own flag and is inactive through its
    // ancestor.
    EXPECT_TRUE(title->ActiveSelf());
    EXPECT_FALSE(root->GetComponentInChildren<Probe>());
    // The argument makes the search include inactive objects, which the call without it skips.
    EXPECT_EQ(root->GetComponentInChildren<Probe>(true), p);
    EXPECT_FALSE(SceneObject::Find("Title"));

    // Moving out of the inactive parent re-enables it, keeping its world position.
    title->GetTransform()->SetParent(nullptr);
    EXPECT_EQ(Of("title").back(), "OnEnable");
    EXPECT_EQ(title->GetTransform()->Position(), glm::vec3(12, 1, 0));
    EXPECT_EQ(SceneManager::GetActiveScene()->RootCount(), 2);
    // An object cannot become its own parent.
    EXPECT_THROW(root->GetTransform()->SetParent(root->GetTransform()), InvalidOperationException);
}

TEST_F(LifecycleTest, PauseAndQuitReachEveryBehaviourThenQuitDestroysEverything) {
    auto a = MakeRef<SceneObject>("A");
    auto keeper = MakeRef<SceneObject>("Keeper");
    Object::DontDestroyOnLoad(keeper);
    Probe::NextLabel() = "bad";
    a->SetActive(false);
    a->AddComponent<Probe>()->throwIn = "Pause";
    a->SetActive(true);
    // Disabled on purpose: pause, resume and quit are meant to reach disabled behaviours as well.
    AddProbe(*a, "off")->SetEnabled(false);
    AddProbe(*keeper, "keeper");
    Step();
    Journal().clear();

    Engine::Pause(true);
    Engine::Pause(false);
    EXPECT_EQ(Journal(),
              (Strings{"bad:Pause", "off:Pause", "keeper:Pause", "bad:Resume", "off:Resume", "keeper:Resume"}));
    // The probe throws for "Pause" but not for "Resume", so one exception is logged and the others
    // are still called.
    EXPECT_EQ(Logs(LogType::Exception).size(), 1u);

    Journal().clear();
    Engine::Quit();
    // Surviving scene loads does not exempt the keeper from the teardown on quit.
    EXPECT_EQ(Of("keeper"), (Strings{"Quit", "OnDisable", "OnDestroy"}));
    EXPECT_EQ(Of("bad").front(), "Quit");
    EXPECT_FALSE(a);
    EXPECT_FALSE(keeper);
    EXPECT_FALSE(Application::IsPlaying());
}

// Changes made by a behaviour during the update pass take effect at each behaviour's turn: one after the actor
// runs in that pass or not, one before it waits for the next frame. 150 behaviours span three 64-entry words of
// the engine's runnable set, so changes across a word are covered too.
struct PassChange {
    // Also the test name suffix, so letters and digits only.
    const char* label;
    // Index into the probes, which is also the turn in the update pass, since updates follow
    // creation order.
    int actor;
    // Optional; null means the pass starts with every behaviour enabled.
    std::function<void(std::vector<Ref<Probe>>&)> before;  // once every behaviour started
    std::function<void(std::vector<Ref<Probe>>&)> during;  // in the actor's update
    std::vector<int> skipped;                              // not updated in that frame
    std::vector<int> skippedNext;                          // not updated in the frame after
};

class PassChangeTest : public EngineTest, public ::testing::WithParamInterface<PassChange> {};

TEST_P(PassChangeTest, TakesEffectAtEachBehavioursTurn) {
    constexpr int kCount = 150;
    const PassChange& c = GetParam();
    std::vector<Ref<Probe>> probes;
    for (int i = 0; i < kCount; ++i) probes.push_back(AddProbe(*MakeRef<SceneObject>("O"), "p" + std::to_string(i)));
    // Gets every Start out of the way, so a probe enabled later needs no start-up step before it
    // can update.
    Step();
    if (c.before) c.before(probes);
    probes[static_cast<size_t>(c.actor)]->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        c.during(probes);
    };
    // Runs one frame and returns the indices in the order they were updated. For "p10:Update",
    // substr(1) leaves "10:Update", and stoi stops at the colon and gives 10.
    auto updatedInFrame = [&] {
        Journal().clear();
        Step();
        std::vector<int> out;
        for (const auto& entry : Journal())
            if (entry.ends_with(":Update")) out.push_back(std::stoi(entry.substr(1)));
        return out;
    };
    // The indices come out ascending, so the comparison checks the update order as well as who was
    // left out.
    auto allBut = [&](const std::vector<int>& skipped) {
        std::vector<int> out;
        for (int i = 0; i < kCount; ++i)
            if (std::find(skipped.begin(), skipped.end(), i) == skipped.end()) out.push_back(i);
        return out;
    };
    // The actor's hook runs inside this first call; the second call sees the lasting effect.
    EXPECT_EQ(updatedInFrame(), allBut(c.skipped)) << "frame of the change";
    EXPECT_EQ(updatedInFrame(), allBut(c.skippedNext)) << "frame after";
}

void Disable(std::vector<Ref<Probe>>& p, int i) { p[static_cast<size_t>(i)]->SetEnabled(false); }
void Enable(std::vector<Ref<Probe>>& p, int i) { p[static_cast<size_t>(i)]->SetEnabled(true); }
SceneObject& ObjectOf(std::vector<Ref<Probe>>& p, int i) { return *p[static_cast<size_t>(i)]->GetSceneObject(); }

// Whether a target comes before or after the actor decides the expected lists. When actor 100
// disables 2, that probe has already had its turn, so it is missing only from the next frame. When
// actor 100 enables 2, its turn has passed, so it misses this frame and runs in the next. The
// words cover 0 to 63, 64 to 127 and 128 to 149, so target 130 lies two words after actor 3.
INSTANTIATE_TEST_SUITE_P(
    Update, PassChangeTest,
    ::testing::Values(
        PassChange{"DisablesALaterOneInItsWord", 3, nullptr, [](auto& p) { Disable(p, 10); }, {10}, {10}},
        PassChange{"DisablesALaterOneInAnotherWord", 3, nullptr, [](auto& p) { Disable(p, 130); }, {130}, {130}},
        PassChange{
            "EnablesALaterOneInItsWord", 3, [](auto& p) { Disable(p, 10); }, [](auto& p) { Enable(p, 10); }, {}, {}},
        PassChange{"EnablesAnEarlierOne", 100, [](auto& p) { Disable(p, 2); }, [](auto& p) { Enable(p, 2); }, {2}, {}},
        PassChange{"DisablesAnEarlierOne", 100, nullptr, [](auto& p) { Disable(p, 2); }, {}, {2}},
        PassChange{
            "DeactivatesALaterObject", 3, nullptr, [](auto& p) { ObjectOf(p, 64).SetActive(false); }, {64}, {64}},
        PassChange{"ActivatesALaterObject",
                   3,
                   [](auto& p) { ObjectOf(p, 120).SetActive(false); },
                   [](auto& p) { ObjectOf(p, 120).SetActive(true); },
                   {},
                   {}},
        PassChange{"DestroysALaterOneNow",
                   3,
                   nullptr,
                   [](auto& p) { Object::DestroyImmediate(&ObjectOf(p, 65)); },
                   {65},
                   {65}},
        PassChange{"TogglesItselfAtAWordsEnd",
                   63,
                   nullptr,
                   [](auto& p) {
                       // 63 is the last entry of the first word. Going off and on during its own
                       // turn must neither update it twice nor stop the pass from moving on to 64.
                       Disable(p, 63);
                       Enable(p, 63);
                   },
                   {},
                   {}}),
    [](const ::testing::TestParamInfo<PassChange>& info) { return std::string(info.param.label); });

TEST_F(LifecycleTest, ABehaviourEnabledBeforeItEverStartedStartsOnceBeforeItsFirstUpdate) {
    auto obj = MakeRef<SceneObject>("O");
    auto actor = AddProbe(*obj, "actor");
    auto late = AddProbe(*obj, "late");
    late->SetEnabled(false);
    Step();
    // The hook stays set and runs in both frames. In the first, disabling changes nothing because
    // late is already off, and enabling gives OnEnable. In the second, late gets Start, then the
    // hook toggles it for OnDisable and OnEnable, and its own turn follows with Update.
    actor->onUpdate = [&](Probe&) {
        late->SetEnabled(false);
        late->SetEnabled(true);
    };
    Step(2);
    // Not started when enabled in the first of the two frames: no Update there, Start at the next start-up step.
    EXPECT_EQ(Of("late"), (Strings{"Awake", "OnEnable", "OnDisable", "OnEnable", "Start", "OnDisable", "OnEnable",
                                   "Update", "LateUpdate"}));
}

}  // namespace
}  // namespace EngineTests
