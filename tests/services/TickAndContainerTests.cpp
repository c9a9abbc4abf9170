// The per-second tick and the light component containers, through the stepping engine.

#include <gtest/gtest.h>

#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "services/AssetNonAlloc.h"
#include "services/BehaviourNonAlloc.h"
#include "services/UpdatableBehaviour.h"
#include "services/UpdateManager.h"
#include "tests/services/ServicesTestSupport.h"

namespace VornServicesTests {

using namespace VornGame::Core;
using vorn::Action;
using vorn::Ref;
using vorn::engine::Object;
using vorn::engine::SceneObject;
using vorn::engine::Time;
using Strings = std::vector<std::string>;

// Steps the engine with chosen frame lengths and checks when UpdateManager ticks and how Body
// drives the components it holds. Ticker counts its OnUpdate calls, which come both from being
// enabled and from ticks. Legs and Arms write to the shared Journal() as Body updates them in
// order, and the fixture clears that journal before the engine starts. Exceptions thrown inside a
// frame do not leave Step(), so the tests look for them in the log.
class Ticker : public UpdatableBehaviour {
    VORN_CLASS(Ticker, UpdatableBehaviour)
public:
    int updates = 0;

protected:
    void OnUpdate() override { ++updates; }
};

class Legs : public ComponentNonAlloc, public AUpdate {
    VORN_CLASS(Legs, ComponentNonAlloc)
public:
    // Lets a test act in the middle of Body's update pass.
    std::function<void()> onUpdate;
    void Awake() override { Note("Legs:Awake"); }
    void Update() override {
        Note("Legs:Update");
        // Calling an empty std::function throws, so the hook is optional.
        if (onUpdate) onUpdate();
    }
};
class Arms : public ComponentNonAlloc, public AUpdate {
    VORN_CLASS(Arms, ComponentNonAlloc)
public:
    void Update() override { Note("Arms:Update"); }
};
// Has no AUpdate base, so Body holds it but passes over it when updating.
class Idle : public ComponentNonAlloc {
    VORN_CLASS(Idle, ComponentNonAlloc)
};
class Body : public BehaviourNonAlloc {
    VORN_CLASS(Body, BehaviourNonAlloc)
};
class Table : public AssetNonAlloc {
    VORN_CLASS(Table, AssetNonAlloc)
};

VORN_TYPE(Ticker);
VORN_TYPE(Legs);
VORN_TYPE(Arms);
VORN_TYPE(Idle);
VORN_TYPE(Body);
VORN_TYPE(Table);

namespace {

class TickTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        Journal().clear();
        EngineFixture::SetUp();
    }
    // The frames (counted from 1) on which the manager ticked.
    std::vector<int> TickFrames(int frames, float dt) {
        std::vector<int> ticks;
        int frame = 0;
        // The lambda refers to locals of this method, so no frame may be stepped after it returns.
        // It reads the frame number at the time of the tick.
        UpdateManager::Instance()->AddEvent(Action<>([&] { ticks.push_back(frame); }));
        for (frame = 1; frame <= frames; ++frame) Step(1, dt);
        return ticks;
    }
};

struct TickCase {
    const char* name;
    float dt;
    // Game time per frame is dt times this: 0.4 at scale 0.5 adds 0.2 seconds.
    float timeScale;
    int frames;
    std::vector<int> ticks;
};

class TickTableTest : public TickTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickTableTest, TicksOnTheFirstFrameThenAfterASecondOfGameTime) {
    Time::SetTimeScale(GetParam().timeScale);
    EXPECT_EQ(TickFrames(GetParam().frames, GetParam().dt), GetParam().ticks);
}

// At 0.4 the first frame ticks, then 0.4, 0.8, 1.2 reaches a second on frame 4. The count restarts
// from zero: carrying the spare 0.2 over would bring the next tick to about frame 6, not 7. At
// 0.25, four frames make exactly 1.0, which is enough, so frame 5 ticks. At scale 0 nothing adds
// up after the first tick.
INSTANTIATE_TEST_SUITE_P(Steps, TickTableTest,
                         ::testing::Values(TickCase{"PointFour", 0.4f, 1, 10, {1, 4, 7, 10}},
                                           TickCase{"Quarter", 0.25f, 1, 9, {1, 5, 9}},
                                           TickCase{"WholeSeconds", 1.0f, 1, 3, {1, 2, 3}},
                                           TickCase{"LongFramesDoNotCatchUp", 2.5f, 1, 3, {1, 2, 3}},
                                           TickCase{"HalfSpeed", 0.4f, 0.5f, 8, {1, 6}},
                                           TickCase{"TimeStandsStill", 0.4f, 0, 6, {1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TickTest, AFailingActionIsLoggedAndTheOthersRunAndTheTickEnds) {
    int runs = 0;
    Ref<UpdateManager> manager = UpdateManager::Instance();
    // Registered first, so the second action's count shows that the pass went on after the
    // exception.
    manager->AddEvent(Action<>([] { throw vorn::InvalidOperationException("tick failed"); }));
    manager->AddEvent(Action<>([&] { ++runs; }));
    Step(1, 0.4f);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Logged(vorn::engine::LogType::Exception, "tick failed"));
    // A further 0.4 seconds is too short for a tick; running again here would mean the failure
    // kept the timer from restarting.
    Step(1, 0.4f);
    EXPECT_EQ(runs, 1) << "the tick ran again the next frame";
}

struct Counter {
    int runs = 0;
    void Run() { ++runs; }
};

TEST_F(TickTest, EqualActionsAreRemovedLastFirstAndChangesDuringATickCountNextTime) {
    Counter counter;
    Ref<UpdateManager> manager = UpdateManager::Instance();
    // Actions built separately from the same object and method compare equal, which is how
    // RemoveEvent finds a registration.
    manager->AddEvent(Action<>(&counter, &Counter::Run));
    manager->AddEvent(Action<>(&counter, &Counter::Run));
    manager->RemoveEvent(Action<>(&counter, &Counter::Run));
    manager->RemoveEvent(Action<>([] {}));  // equal to nothing registered
    Step(1, 1.0f);
    EXPECT_EQ(counter.runs, 1) << "registered twice, removed once";

    // An action that removes itself and adds another: this tick runs as it was listed.
    Counter added;
    // Declared before it is assigned because the lambda captures it by reference and passes it to
    // RemoveEvent.
    Action<> self;
    self = Action<>([&] {
        manager->RemoveEvent(self);
        manager->AddEvent(Action<>(&added, &Counter::Run));
    });
    manager->AddEvent(self);
    Step(1, 1.0f);
    // Counter runs at this tick as before, while the newly added action waits for the next one.
    EXPECT_EQ(counter.runs, 2);
    EXPECT_EQ(added.runs, 0);
    Step(1, 1.0f);
    EXPECT_EQ(counter.runs, 3);
    EXPECT_EQ(added.runs, 1) << "the self-removing action ran once";
}

TEST_F(TickTest, UpdatableBehaviourRunsWhenEnabledAndOnTicksWhileEnabled) {
    auto object = vorn::MakeRef<SceneObject>("Clock");
    Ref<Ticker> ticker = object->AddComponent<Ticker>();
    EXPECT_EQ(ticker->updates, 1) << "at once on enabling";
    ASSERT_TRUE(UpdateManager::Instance() != nullptr) << "the first one creates the manager";
    Step(1, 0.4f);
    EXPECT_EQ(ticker->updates, 2) << "the manager's first frame ticks";

    ticker->SetEnabled(false);
    // These 1.2 seconds include a tick of the manager, which must not reach a disabled ticker.
    Step(3, 0.4f);
    EXPECT_EQ(ticker->updates, 2);
    ticker->SetEnabled(true);
    EXPECT_EQ(ticker->updates, 3);
    // Another 1.2 seconds give one tick; a second registration left over from re-enabling would
    // make the count 5.
    Step(3, 0.4f);
    EXPECT_EQ(ticker->updates, 4) << "registered once, not twice";

    // Without a live manager: the immediate update still runs, no ticks and no error follow.
    Object::DestroyImmediate(UpdateManager::Instance()->GetSceneObject());
    // Disabling has to cope with the manager already being gone.
    ticker->SetEnabled(false);
    auto late = vorn::MakeRef<SceneObject>("Late")->AddComponent<Ticker>();
    EXPECT_EQ(late->updates, 1);
    Step(5, 0.4f);
    EXPECT_EQ(late->updates, 1);
    // Enabling a late ticker did not bring a destroyed manager back.
    EXPECT_FALSE(UpdateManager::Instance());
    EXPECT_TRUE(Logs(vorn::engine::LogType::Exception).empty());
}

TEST_F(TickTest, BehaviourNonAllocHoldsOneOfEachTypeAndUpdatesThemInOrder) {
    Ref<Body> body = vorn::MakeRef<SceneObject>("Body")->AddComponent<Body>();
    EXPECT_FALSE(body->GetChild<Legs>());
    Ref<Legs> legs = body->AddComponent<Legs>();
    EXPECT_EQ(legs->Parent(), body.Get());
    body->AddComponent<Idle>();
    body->AddComponent<Arms>();
    try {
        body->AddComponent<Legs>();
        ADD_FAILURE() << "a second Legs";
    } catch (const vorn::InvalidOperationException& e) {
        // The message uses the full type name with its namespace.
        EXPECT_EQ(e.Message(), "already has component: VornServicesTests.Legs");
    }
    EXPECT_EQ(body->GetChild<Legs>(), legs) << "the map is unchanged";
    Step();
    // Updates follow the order of adding, Idle leaves no entry, and the single Legs:Awake shows
    // that the refused duplicate never woke.
    EXPECT_EQ(Journal(), (Strings{"Legs:Awake", "Legs:Update", "Arms:Update"}));

    body->RemoveComponent<Legs>();
    EXPECT_FALSE(body->GetChild<Legs>());
    // Removal frees the slot for the type, so a new Legs is accepted and the count returns to
    // three.
    EXPECT_TRUE(body->AddComponent<Legs>());
    EXPECT_EQ(body->components().size(), 3u);
}

TEST_F(TickTest, ChangingTheSubComponentsDuringTheirUpdateIsRefused) {
    Ref<Body> body = vorn::MakeRef<SceneObject>("Body")->AddComponent<Body>();
    Ref<Legs> legs = body->AddComponent<Legs>();
    body->AddComponent<Arms>();
    // Runs from inside Body's own pass, where changing the set of components is refused.
    legs->onUpdate = [&] { body->RemoveComponent<Arms>(); };
    Step();
    EXPECT_TRUE(Logged(vorn::engine::LogType::Exception, "cannot change while they are being updated"));
    // Arms comes after Legs and has no entry, so the exception ended the whole pass for that
    // frame, unlike a failing tick action.
    EXPECT_EQ(Journal(), (Strings{"Legs:Awake", "Legs:Update"})) << "the pass ended at the error";
    EXPECT_TRUE(body->GetChild<Arms>());
    legs->onUpdate = nullptr;
    body->RemoveComponent<Arms>();  // outside the pass it is fine
    EXPECT_FALSE(body->GetChild<Arms>());
}

TEST_F(TickTest, NamesAreCachedUnlessBlank) {
    Ref<Body> body = vorn::MakeRef<SceneObject>("First")->AddComponent<Body>();
    EXPECT_EQ(body->Name(), "First");
    // Renames the scene object without going through Body, so Body's cached name is not refreshed.
    body->GetSceneObject()->SetName("Bypassed");
    EXPECT_EQ(body->Name(), "First") << "cached";
    // Going through Body updates both its cache and the scene object.
    body->SetName("Second");
    EXPECT_EQ(body->Name(), "Second");
    EXPECT_EQ(body->GetSceneObject()->Name(), "Second");

    Ref<Body> blank = vorn::MakeRef<SceneObject>("  ")->AddComponent<Body>();
    EXPECT_EQ(blank->Name(), "  ");
    blank->GetSceneObject()->SetName("Now");
    EXPECT_EQ(blank->Name(), "Now") << "white space is read every time";

    auto table = vorn::MakeRef<Table>();
    table->SetName("T1");
    // This read is what caches "T1"; the later SetName changes the name underneath but not the
    // cached copy.
    EXPECT_EQ(table->Name(), "T1");
    table->SetName("T2");
    EXPECT_EQ(table->Name(), "T1") << "an asset's name has no setter of its own";
}

}  // namespace
}  // namespace VornServicesTests
