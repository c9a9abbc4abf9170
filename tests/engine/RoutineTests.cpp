/*
 * Starts coroutines on a Probe behaviour, advances the engine with Step and checks in which frame
 * they resume and how they end. The fixture builds one object with one probe for each test and
 * holds the counters that a running routine writes through references. Two parameterized suites
 * read their cases from tables, one for the kinds of wait and one for the ways to stop a routine.
 * The remaining tests cover the order within a frame, nested awaits, exceptions and an inactive
 * owner. Frame numbers count from 0 at the start of a test, so the first Step is frame 1.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Routine.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/task/AsyncOperation.h"
#include "tests/engine/EngineTestTypes.h"

using namespace vorn;
using namespace vorn::engine;
using Strings = std::vector<std::string>;

namespace EngineTests {
namespace {

class RoutineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        obj = MakeRef<SceneObject>("Owner");
        owner = AddProbe(*obj, "owner");
    }
    // Releases the fixture's references before the base class tears the engine down, the reverse
    // of the order in SetUp.
    void TearDown() override {
        obj = nullptr;
        owner = nullptr;
        EngineTest::TearDown();
    }
    Ref<SceneObject> obj;
    Ref<Probe> owner;
    // Members, not locals: a routine still running is unwound in TearDown.
    int ticks = 0;
    bool unwound = false;
};

// The overloads await once and then record the frame they resumed in, so the caller's variable
// keeps its starting value while the wait is pending.
Routine ResumeAfter(NextFrame, int& at) {
    co_await NextFrame{};
    at = Time::FrameCount();
}
Routine ResumeAfter(WaitSeconds w, int& at) {
    co_await w;
    at = Time::FrameCount();
}
Routine ResumeAfter(WaitSecondsRealtime w, int& at) {
    co_await w;
    at = Time::FrameCount();
}
Routine ResumeAfter(WaitUntil w, int& at) {
    // The wait holds a callable condition and isn't used again here, so it is moved out of the
    // parameter.
    co_await std::move(w);
    at = Time::FrameCount();
}

struct WaitCase {
    const char* name;
    float timeScale;
    std::function<Routine(int&)> make;
    int expectedFrame;  // -1: still waiting after 20 frames
};
// googletest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, ResumesInTheExpectedFrame) {
    Time::SetTimeScale(GetParam().timeScale);
    int at = -1;
    auto r = owner->StartRoutine(GetParam().make(at));
    EXPECT_FALSE(r.IsDone());
    // Ends as soon as the routine has written its frame. The paused case runs through all 20
    // frames, 5 s of real time, and leaves -1 behind.
    for (int i = 0; i < 20 && at < 0; ++i) Step(1, 0.25f);
    EXPECT_EQ(at, GetParam().expectedFrame);
    EXPECT_EQ(r.IsDone(), at >= 0);
}

// A wait of one second takes 4 real frames (4 x 0.25 s), or 8 at half speed (8 x 0.125 s). At time
// scale 0 game time stands still, so the same wait never ends.
INSTANTIATE_TEST_SUITE_P(
    Waits, RoutineWaitTest,
    ::testing::Values(
        WaitCase{"NextFrame", 1, [](int& at) { return ResumeAfter(NextFrame{}, at); }, 1},
        // 0.25 s frames at half speed: 0.125 s of game time a frame.
        WaitCase{"GameSecondsAtHalfSpeed", 0.5f, [](int& at) { return ResumeAfter(WaitSeconds(1), at); }, 8},
        WaitCase{"GameSecondsWhilePaused", 0, [](int& at) { return ResumeAfter(WaitSeconds(1), at); }, -1},
        WaitCase{"RealtimeIgnoresTimeScale", 0, [](int& at) { return ResumeAfter(WaitSecondsRealtime(1), at); }, 4},
        WaitCase{"Until", 1, [](int& at) { return ResumeAfter(WaitUntil([] { return Time::FrameCount() >= 3; }), at); },
                 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, FirstStepRunsInlineAndLaterStepsFollowTheBehaviourUpdates) {
    auto kept = std::make_shared<int>(7);
    int seen = 0;
    owner->StartRoutine([kept, &seen]() -> Routine {
        Journal().push_back("routine:first");
        co_await NextFrame{};
        seen = *kept;  // the lambda's captures live as long as the routine
        Journal().push_back("routine:second");
    });
    // The captured copy is now the last owner of the value, so reading 7 after the wait shows that
    // the captures were kept.
    kept = nullptr;
    EXPECT_EQ(Journal().back(), "routine:first");
    Journal().clear();
    Step();
    // The owner has not started yet, so its Start falls in this frame too. The routine resumes
    // between Update and LateUpdate.
    EXPECT_EQ(Journal(), (Strings{"owner:Start", "owner:Update", "routine:second", "owner:LateUpdate"}));
    EXPECT_EQ(seen, 7);
}

// The destructor sets the flag, which tells a destroyed coroutine frame from one that is merely no
// longer resumed.
struct Unwind {
    bool* flag;
    ~Unwind() { *flag = true; }
};

// Ticks once inline when started and once in each later frame. It never returns by itself, so a
// finished handle means that something stopped it.
Routine Forever(int& ticks, bool& unwound) {
    Unwind guard{&unwound};
    while (true) {
        ++ticks;
        co_await NextFrame{};
    }
}

// The tick count is a total that includes the 3 ticks made before the action: 3 means no further
// step, 4 one last step, and 6 that the routine keeps running.
struct StopCase {
    const char* name;
    std::function<void(Ref<SceneObject>, Ref<Probe>, Routine)> act;
    int ticksAfter;  // over the next three frames
    bool stops;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class RoutineStopTest : public RoutineTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RoutineStopTest, StopsSilentlyAndUnwinds) {
    auto r = owner->StartRoutine(Forever(ticks, unwound));
    Step(2);
    // One tick inline at the start and one for each of the two frames.
    EXPECT_EQ(ticks, 3);
    GetParam().act(obj, owner, r);
    Step(3);
    EXPECT_EQ(ticks, GetParam().ticksAfter);
    EXPECT_EQ(unwound, GetParam().stops);
    EXPECT_EQ(r.IsDone(), GetParam().stops);
    EXPECT_TRUE(Logs(LogType::Error).empty());
    EXPECT_TRUE(Logs(LogType::Exception).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Owners, RoutineStopTest,
    ::testing::Values(StopCase{"ObjectDeactivated", [](auto o, auto, auto) { o->SetActive(false); }, 3, true},
                      StopCase{"ParentDeactivated",
                               [](auto o, auto, auto) {
                                   // The object's own active flag is left alone. It becomes
                                   // inactive through its parent, and that has to stop the routine
                                   // as well.
                                   auto parent = MakeRef<SceneObject>("Parent");
                                   o->GetTransform()->SetParent(parent->GetTransform());
                                   parent->SetActive(false);
                               },
                               3, true},
                      // Deferred destruction: the routine still steps in that frame.
                      StopCase{"OwnerDestroyed", [](auto, auto b, auto) { Object::Destroy(b); }, 4, true},
                      StopCase{"ObjectDestroyed", [](auto o, auto, auto) { Object::Destroy(o); }, 4, true},
                      StopCase{"OwnerDestroyedNow", [](auto, auto b, auto) { Object::DestroyImmediate(b); }, 3, true},
                      StopCase{"StopRoutine", [](auto, auto b, auto r) { b->StopRoutine(r); }, 3, true},
                      StopCase{"StopAllRoutines", [](auto, auto b, auto) { b->StopAllRoutines(); }, 3, true},
                      // Only the object's activity and destruction end routines, not the enabled flag.
                      StopCase{"BehaviourDisabled", [](auto, auto b, auto) { b->SetEnabled(false); }, 6, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Lets a test choose the moment at which the awaited operation completes.
class TestOperation : public task::AsyncOperation {
public:
    void Finish() { Complete(); }
};

Routine Child(Strings& log) {
    log.push_back("child start");
    co_await NextFrame{};
    co_await NextFrame{};
    log.push_back("child end " + std::to_string(Time::FrameCount()));
}

Routine Parent(Strings& log, Ref<TestOperation> op) {
    co_await Child(log);
    log.push_back("after child " + std::to_string(Time::FrameCount()));
    co_await op;
    log.push_back("after operation " + std::to_string(Time::FrameCount()));
}

TEST_F(RoutineTest, AwaitsNestedRoutinesAndOperations) {
    Strings log;
    auto op = MakeRef<TestOperation>();
    auto r = owner->StartRoutine(Parent(log, op));
    EXPECT_EQ(log, Strings{"child start"});
    // Frames 1 and 2 end the child's two waits. Frame 3 passes with the parent waiting for the
    // operation.
    Step(3);
    EXPECT_EQ(log, (Strings{"child start", "child end 2", "after child 2"}));  // same frame as the child ends
    // Completing between frames doesn't resume the parent on the spot; it continues during the
    // next Step, in frame 4.
    op->Finish();
    Step();
    EXPECT_EQ(log.back(), "after operation 4");
    EXPECT_TRUE(r.IsDone());
}

// The child is suspended in its first wait when the parent is stopped. If it were left running, it
// would log its end in frame 2.
TEST_F(RoutineTest, StoppingAParentStopsTheRoutineItAwaits) {
    Strings log;
    auto r = owner->StartRoutine(Parent(log, MakeRef<TestOperation>()));
    owner->StopRoutine(r);
    Step(4);
    EXPECT_EQ(log, Strings{"child start"});
}

// Throws after a wait, so the exception arises while the engine steps routines and not inside the
// StartRoutine call.
Routine Failing() {
    co_await NextFrame{};
    throw InvalidOperationException("routine broke");
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutineAndIsLogged) {
    auto bad = owner->StartRoutine(Failing());
    auto good = owner->StartRoutine(Forever(ticks, unwound));
    Step(3);
    EXPECT_TRUE(bad.IsDone());
    // One inline tick and three frames: the failure in frame 1 cost the other routine no step.
    EXPECT_EQ(ticks, 4);
    ASSERT_EQ(Logs(LogType::Exception).size(), 1u);
    EXPECT_NE(Logs(LogType::Exception)[0].find("routine broke"), std::string::npos);
    EXPECT_EQ(Of("owner").back(), "LateUpdate");
}

// The body is never entered, not even up to its first wait, and the returned handle already counts
// as done.
TEST_F(RoutineTest, DoesNotStartOnAnInactiveObject) {
    obj->SetActive(false);
    auto r = owner->StartRoutine(Forever(ticks, unwound));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(r.IsDone());
    EXPECT_TRUE(Logged(LogType::Error, "inactive"));
}

}  // namespace
}  // namespace EngineTests
