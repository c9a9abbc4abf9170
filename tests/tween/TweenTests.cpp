/*
 * Runs tweens frame by frame and checks what they write into transforms, alpha values and colours.
 * A shortcut such as LocalMove or Fade creates a tween, chained setters configure it before its
 * first step, and Step(n) then advances n frames of 1/60 s, so Step(30) is half a second. Values
 * are read back from the target, while the returned handle tells whether the tween still plays or
 * is active. Kill, Rewind and TweensOf work by target, which is why many tests keep a transform or
 * group at hand. Path curves and ease functions are also measured directly, without a tween.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/tween/Shortcuts.h"
#include "tests/common/EngineFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::tween;

namespace {

// Used as duration, delay, insert time, path position and ease progress. Comparisons with NaN are
// false, so a careless clamp would let it through into the target.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Something with an alpha that can be destroyed, like a canvas group.
class Group : public RefCounted {
public:
    float Alpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }
    // Lets a test make the group look destroyed by clearing `alive`, while references keep its
    // memory valid.
    bool IsAlive() const noexcept override { return alive; }
    float alpha = 1;
    bool alive = true;
};

// A widget whose reference-counted part is not its first base.
struct Tagged {
    virtual ~Tagged() = default;
    int tag = 0;
};
// With Tagged as first base, a Group pointer to this object holds another address than a
// TaggedGroup pointer, so a lookup that compared raw addresses would miss it.
class TaggedGroup : public Tagged, public Group {};

// A colour holder.
struct Label {
    glm::vec4 Color() const { return colour; }
    void SetColor(const glm::vec4& c) { colour = c; }
    glm::vec4 colour{1, 1, 1, 1};
};

// Widgets with public fields, like a canvas group and an image.
class FieldGroup : public RefCounted {
public:
    // There are no Alpha() and SetAlpha() here, so Fade has to use the field directly.
    float alpha = 1;
};
struct Tinted {
    glm::vec4 color{1, 0, 0, 1};
};

class TweenTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        object = MakeRef<SceneObject>("Mover");
        transform = object->GetTransform();
    }
    // Most moves here run along x, so one coordinate tells how far a tween has got.
    float X() const { return transform->LocalPosition().x; }

    Ref<SceneObject> object;
    Ref<Transform> transform;
};

TEST_F(TweenTest, MovesAlongItsEaseAndCompletesOnceWithTheExactEndValue) {
    int completions = 0;
    auto t = LocalMove(*transform, {10, 0, 0}, 1.0f);
    t->SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    EXPECT_EQ(X(), 0.0f) << "a new tween waits for the next frame";
    EXPECT_EQ(TweensOf(transform).size(), 1u);

    Step(30);
    EXPECT_NEAR(X(), 5.0f, 1e-3);
    EXPECT_TRUE(t->IsPlaying());
    Step(30);
    // Compared exactly: the last step has to write the end value itself, not the sum of rounded
    // frame times.
    EXPECT_EQ(transform->LocalPosition(), glm::vec3(10, 0, 0));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t->IsActive()) << "auto-killed after completing";
    EXPECT_EQ(ActiveCount(), 0);
    // More frames after the end must not run the callback a second time.
    Step(10);
    EXPECT_EQ(completions, 1);

    // The default ease is not linear: a quadratic ease-out is three quarters there at half time.
    auto eased = LocalMove(*transform, {14, 0, 0}, 1.0f);
    Step(30);
    // The move starts at 10 and covers 4 units, so three quarters of it is 10 + 4 * 0.75 = 13; a
    // linear ease would give 12.
    EXPECT_NEAR(X(), 13.0f, 1e-3);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayHasPassed) {
    auto t = LocalMove(*transform, {10, 0, 0}, 1.0f);
    t->SetEase(Ease::Linear).SetDelay(0.5f);
    Step(15);
    transform->SetLocalPosition({4, 0, 0});  // moved by something else during the delay
    // These 15 frames use up the second half of the 0.5 s delay, so the move starts from 4 rather
    // than from 0 where it was created.
    Step(15);
    EXPECT_NEAR(X(), 4.0f, 1e-3);
    Step(30);
    EXPECT_NEAR(X(), 7.0f, 1e-3) << "half-way from where it was when it started";

    auto relative = Scale(*transform, {1, 2, 0}, 0.5f);
    relative->SetRelative().SetEase(Ease::Linear);
    // Set after the tween was made but before its first step, so it counts as the start. Relative
    // values are added, not multiplied: (2, 2, 2) + (1, 2, 0) = (3, 4, 2).
    transform->SetLocalScale({2, 2, 2});
    Step(30);
    EXPECT_EQ(transform->LocalScale(), glm::vec3(3, 4, 2));
}

// `expectedX` is the position after 30 frames at time scale 0: 0 if the clock stands still, 5 if
// it runs.
struct ClockCase {
    const char* name;
    TimeMode mode;
    float expectedX;
};

class TweenClockTest : public TweenTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(TweenClockTest, GameTimeStandsStillAtTimeScaleZeroRealTimeRuns) {
    Time::SetTimeScale(0);
    LocalMove(*transform, {10, 0, 0}, 1.0f)->SetEase(Ease::Linear).SetTimeMode(GetParam().mode);
    Step(30);
    EXPECT_NEAR(X(), GetParam().expectedX, 1e-3);
    Time::SetTimeScale(1);
    Step(30);
    // The tween on game time has only now run for half a second and is at 5; the one on real time
    // has had its full second and is at 10.
    EXPECT_NEAR(X(), GetParam().expectedX == 0 ? 5.0f : 10.0f, 1e-3);
}

// The lambda makes the case name the suffix of the test name, so a failure reads Game or Real
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Clocks, TweenClockTest,
                         ::testing::Values(ClockCase{"Game", TimeMode::Game, 0.0f},
                                           ClockCase{"Real", TimeMode::Real, 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

class TweenZeroDurationTest : public TweenTest, public ::testing::WithParamInterface<float> {};

TEST_P(TweenZeroDurationTest, CompletesOnItsFirstStepWithTheEndValue) {
    int completions = 0;
    auto t = LocalMove(*transform, {3, 0, 0}, GetParam());
    // A NaN delay has to become 0; kept as it is, a test for "delay has passed" could never come
    // true.
    t->SetDelay(kNaN).OnComplete([&] { ++completions; });
    EXPECT_EQ(t->Duration(), 0.0f);
    EXPECT_EQ(t->Delay(), 0.0f);
    Step();
    // Progress computed as elapsed time over a duration of 0 may be infinite or NaN, so the end
    // value must be reached without that division.
    EXPECT_EQ(X(), 3.0f);
    EXPECT_FALSE(std::isnan(X()));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t->IsActive());
}

INSTANTIATE_TEST_SUITE_P(Durations, TweenZeroDurationTest, ::testing::Values(0.0f, -1.0f, kNaN));

TEST_F(TweenTest, KillByTargetStopsWithoutCompletingUnlessAsked) {
    int completions = 0;
    auto a = LocalMove(*transform, {10, 0, 0}, 1.0f);
    a->SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    auto b = Scale(*transform, 3.0f, 1.0f);
    b->OnComplete([&] { ++completions; });
    auto other = MakeRef<Group>();
    auto unrelated = Fade(*other, 0.0f, 1.0f);
    Step(30);

    // Counts `a` and `b`, which share the transform; the fade has another target and goes on.
    EXPECT_EQ(Kill(transform), 2);
    EXPECT_NEAR(X(), 5.0f, 1e-3) << "left where it was";
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(unrelated->IsActive());
    Step(60);
    EXPECT_NEAR(X(), 5.0f, 1e-3);

    auto c = LocalMove(*transform, {-1, 0, 0}, 1.0f);
    c->OnComplete([&] {
        ++completions;
        Kill(transform.Get(), true);  // from inside its own completion: nothing more happens
    });
    // With `true` the tween jumps to its end value and runs its callback before Kill returns, so
    // no frame is needed. The nested Kill in that callback must not complete it again.
    EXPECT_EQ(Kill(transform, true), 1);
    EXPECT_EQ(X(), -1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Kill(transform), 0);
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweenSilently) {
    int completions = 0;
    LocalMove(*transform, {10, 0, 0}, 1.0f)->OnComplete([&] { ++completions; });
    Ref<Group> group = MakeRef<Group>();
    auto fade = Fade(*group, 0.0f, 1.0f);
    Step(10);
    Object::DestroyImmediate(object);
    group->alive = false;
    // Well over the one second both tweens last, so either would have called back or still be
    // listed if it had not been dropped.
    Step(100);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(fade->IsActive());
    EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndOthersGoOn) {
    LocalMove(*transform, {1, 0, 0}, 0.1f)->OnComplete([] { throw InvalidOperationException("callback broke"); });
    // May live on the stack, since the accessor's two functions refer to it and no tween holds it
    // as a target; it outlives the 12 frames of the fade.
    Group g;
    auto fade = Fade(FloatAccessor{[&] { return g.alpha; }, [&](float a) { g.alpha = a; }}, 0.0f, 0.2f);
    Step(20);
    EXPECT_TRUE(Logged(LogType::Exception, "callback broke"));
    // The end value was written before the callback threw, and the exception stopped neither Step
    // nor the other fade.
    EXPECT_EQ(X(), 1.0f);
    EXPECT_EQ(g.alpha, 0.0f);
    // An accessor without functions is refused at the call, not at the first step, where the cause
    // would be harder to find.
    EXPECT_THROW(Fade(FloatAccessor{}, 0.0f, 1.0f), ArgumentNullException);
}

TEST_F(TweenTest, FadesReachAlphaAndColourHolders) {
    auto groupRef = MakeRef<Group>();  // tweens keep their target's memory, so not on the stack
    Group& group = *groupRef;
    // Not reference counted, so a tween cannot keep it alive; it has to outlast its fade, which
    // ends within the 30 frames below.
    Label label;
    Fade(group, 0.0f, 0.5f)->SetEase(Ease::Linear);
    Fade(label, 0.25f, 0.5f);
    Step(15);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-3);
    Step(15);
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_EQ(label.colour, glm::vec4(1, 1, 1, 0.25f)) << "only the alpha changes";
    // A tween that completed is no longer found by its target.
    EXPECT_EQ(TweensOf(&label).size(), 0u);

    auto fields = MakeRef<FieldGroup>();
    Tinted tinted;
    Fade(*fields, 0.5f, 0.1f);
    Fade(tinted, 0.0f, 0.1f);
    EXPECT_EQ(TweensOf(fields).size(), 1u);
    Step(6);
    EXPECT_EQ(fields->alpha, 0.5f);
    EXPECT_EQ(tinted.color, glm::vec4(1, 0, 0, 0));

    // Found by the whole object, whichever base the caller holds.
    auto widget = MakeRef<TaggedGroup>();
    Fade(*widget, 0.0f, 1.0f);
    EXPECT_EQ(TweensOf(Ref<Group>(widget.Get())).size(), 1u);
    EXPECT_EQ(Kill(widget), 1);
}

// The shape of a short tip: fade in while rising, hold, fade out, on real time.
TEST_F(TweenTest, RealTimeSequenceRunsWhileGameTimeIsFrozenAndRewindsToItsStart) {
    auto groupRef = MakeRef<Group>();  // tweens keep their target's memory, so not on the stack
    Group& group = *groupRef;
    group.alpha = 0;
    transform->SetLocalPosition({0, 100, 0});
    Time::SetTimeScale(0);
    int completions = 0;
    auto seq = MakeSequence();
    // Timeline: fade in and rise from 0 to 0.5 s, hold until 1.5 s, fade out until 2.5 s. Join
    // starts with the tween appended last and so adds no length.
    seq->Append(Fade(group, 1.0f, 0.5f)->SetEase(Ease::Linear))
        .Join(BlendableLocalMoveBy(*transform, {0, 50, 0}, 0.5f)->SetEase(Ease::Linear))
        .AppendInterval(1.0f)
        .Append(Fade(group, 0.0f, 1.0f)->SetEase(Ease::Linear))
        .SetTimeMode(TimeMode::Real)
        .SetTarget(&group)
        .OnComplete([&] {
            ++completions;
            // Rewinding from inside the completion callback must work and find the one sequence,
            // although it is about to be auto-killed.
            EXPECT_EQ(Rewind(&group), 1);
        });
    EXPECT_EQ(seq->Duration(), 2.5f);

    Step(15);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-3);
    EXPECT_NEAR(transform->LocalPosition().y, 125.0f, 1e-2);
    // The blendable move adds its own change each frame instead of writing an absolute position,
    // so this shift along x survives both the rise and its rewind.
    transform->SetLocalPosition(transform->LocalPosition() + glm::vec3(7, 0, 0));  // another mover
    Step(45);
    EXPECT_EQ(group.alpha, 1.0f);
    EXPECT_NEAR(transform->LocalPosition().y, 150.0f, 1e-3);
    // 120 frames in all, 2.0 s on the timeline: half of the last fade has passed.
    Step(60);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-3);
    Step(30);
    EXPECT_EQ(completions, 1);
    // 0 is the end of the last fade and also the alpha before the first, so finishing and
    // rewinding agree here.
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_NEAR(transform->LocalPosition().y, 100.0f, 1e-3) << "the rise was taken back";
    EXPECT_NEAR(transform->LocalPosition().x, 7.0f, 1e-3) << "what others moved stays";
    EXPECT_FALSE(seq->IsActive()) << "auto-kill after the callback, though it rewound";
}

TEST_F(TweenTest, RewindMidwayRestoresStartValuesAndPauses) {
    auto groupRef = MakeRef<Group>();  // tweens keep their target's memory, so not on the stack
    Group& group = *groupRef;
    auto seq = MakeSequence();
    seq->Append(Fade(group, 0.0f, 1.0f)->SetEase(Ease::Linear))
        .Append(LocalMove(*transform, {10, 0, 0}, 1.0f))
        .SetTarget(&group)
        .SetDelay(0.25f);
    auto other = BlendableLocalMoveBy(*transform, {0, 4, 0}, 1.0f);
    other->SetEase(Ease::Linear);
    Step(90);  // 1.25 s into the sequence's timeline, 0.5 s into the move
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_GT(X(), 0.0f);

    EXPECT_EQ(Rewind(&group), 1);
    EXPECT_EQ(group.alpha, 1.0f);
    // The nested move goes back as well, although its own target is the transform and the rewind
    // was asked for by group.
    EXPECT_EQ(X(), 0.0f);
    // It lasted one second of the 1.5 s stepped, so it had already finished at 4.
    EXPECT_EQ(transform->LocalPosition().y, 4.0f) << "the other blendable move is not touched";
    EXPECT_FALSE(seq->IsPlaying());
    EXPECT_EQ(seq->Elapsed(), 0.0f);
    Step(30);
    EXPECT_EQ(group.alpha, 1.0f) << "paused";

    seq->Play();
    Step(45);  // the delay again, then half of the fade
    EXPECT_NEAR(group.alpha, 0.5f, 1e-3);
}

TEST_F(TweenTest, SequencePlacesInsertedAndJoinedTweensOnItsTimeline) {
    std::vector<std::string> events;
    // An empty sequence has no length and completes as soon as the timeline reaches it, which
    // makes it a marker. `name` is captured by value because the parameter is gone by the time the
    // callback runs.
    auto mark = [&](std::string name) {
        auto s = MakeSequence();
        s->OnComplete([&events, name] { events.push_back(name); });
        return s;
    };
    auto seq = MakeSequence();
    seq->Append(mark("a0"))    // 0
        .AppendInterval(1.0f)  // ends at 1
        .Append(mark("b1"))    // 1
        .Join(mark("c1"))      // 1, with b
        .Insert(0.5f, mark("d05"))
        .Insert(kNaN, mark("e0"))  // at 0
        .OnComplete([&] { events.push_back("end"); });
    EXPECT_EQ(seq->Duration(), 1.0f);
    Step(1);
    // Both markers sit at 0 and run in the order they were added; the NaN insert time counts as 0.
    EXPECT_EQ(events, (std::vector<std::string>{"a0", "e0"}));
    Step(30);
    // 31 frames are about 0.52 s, just past the marker at 0.5.
    EXPECT_EQ(events, (std::vector<std::string>{"a0", "e0", "d05"}));
    Step(30);
    // The sequence's own callback comes after those of everything it holds, even where they share
    // the same end time.
    EXPECT_EQ(events, (std::vector<std::string>{"a0", "e0", "d05", "b1", "c1", "end"}));
}

TEST_F(TweenTest, SequenceRefusesWhatItCannotHold) {
    auto seq = MakeSequence();
    auto t = LocalMove(*transform, {1, 0, 0}, 1.0f);
    seq->Append(t);
    EXPECT_TRUE(t->IsNested());
    EXPECT_EQ(TweensOf(transform).size(), 0u) << "driven by its sequence now";
    EXPECT_THROW(MakeSequence()->Append(t), InvalidOperationException);
    // A nested tween follows its parent's clock, so it can be killed or rewound only through the
    // sequence.
    EXPECT_THROW(t->Kill(), InvalidOperationException);
    EXPECT_THROW(t->Rewind(), InvalidOperationException);
    EXPECT_THROW(seq->Append(seq), InvalidOperationException);
    auto outer = MakeSequence();
    outer->Append(seq);
    // `outer` already holds `seq`; accepting this would close a circle in which each drives the
    // other.
    EXPECT_THROW(seq->Append(outer), InvalidOperationException);
    auto killed = Scale(*transform, 2.0f, 1.0f);
    killed->Kill();
    EXPECT_THROW(outer->Append(killed), InvalidOperationException);
    EXPECT_THROW(outer->Append(nullptr), ArgumentNullException);

    auto started = Scale(*transform, 2.0f, 1.0f);
    Step();
    // One step is enough to count as started: its start value is taken and its time is running, so
    // it no longer fits on another timeline.
    EXPECT_THROW(outer->Append(started), InvalidOperationException);

    // Killing the outer sequence ends everything inside.
    outer->Kill();
    // `t` lies two levels down, inside `seq` inside `outer`, so the kill has to pass through both.
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, CompletedTweenWithoutAutoKillCanBeRewoundAndReplayed) {
    int completions = 0;
    auto t = LocalRotate(*transform, {0, 0, 90}, 0.5f);
    t->SetAutoKill(false).OnComplete([&] { ++completions; });
    Step(30);
    EXPECT_TRUE(t->IsComplete());
    EXPECT_NEAR(transform->LocalEulerAngles().z, 90.0f, 1e-3);
    // With auto-kill off, the finished tween stays listed, which is what lets Rewind find it by
    // target.
    EXPECT_EQ(ActiveCount(), 1);
    EXPECT_EQ(Rewind(transform), 1);
    EXPECT_NEAR(glm::length(transform->LocalEulerAngles()), 0.0f, 1e-3);
    // Rewinding leaves a tween paused, so without Play() the next 30 frames would change nothing.
    t->Play();
    Step(30);
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, PathMovesThroughEveryWaypointFromWhereItStarts) {
    transform->SetPosition({1, 1, 0});
    std::vector<glm::vec3> points{{2, 3, 0}, {4, 1, 0}, {6, 3, 1}};
    auto path = Path(*transform, points, 1.0f);
    path->SetEase(Ease::Linear);
    // The same curve, measured alone, tells where each waypoint lies along it.
    PathCurve curve({{1, 1, 0}, {2, 3, 0}, {4, 1, 0}, {6, 3, 1}}, PathType::CatmullRom, 10);
    float nearest = 1e9f;
    // Straight lines between the points add up to about 8 units, so 1000 sample steps lie roughly
    // 0.01 apart, close enough for the 0.02 allowed around the middle waypoint.
    for (int i = 0; i <= 1000; ++i) nearest = std::min(nearest, glm::distance(curve.At(i / 1000.0f), points[1]));
    EXPECT_LT(nearest, 0.02f) << "a Catmull-Rom path passes through its waypoints";
    EXPECT_GT(glm::distance(curve.At(0.5f), glm::vec3(3.5f, 2, 0)), 0.01f) << "curved, not the polyline";

    Step(30);
    EXPECT_NEAR(glm::distance(transform->Position(), curve.At(30 / 60.0f)), 0.0f, 1e-2);
    Step(30);
    EXPECT_EQ(transform->Position(), points.back());
    EXPECT_THROW(Path(*transform, points, 1.0f, PathType::CatmullRom, 0), ArgumentOutOfRangeException);
}

TEST_F(TweenTest, PathCurveEdgeCases) {
    // One waypoint: a straight run at constant speed.
    PathCurve line({{0, 0, 0}, {10, 0, 0}}, PathType::CatmullRom, 10);
    EXPECT_NEAR(line.Length(), 10.0f, 1e-3);
    for (float p : {0.1f, 0.25f, 0.5f, 0.9f}) {
        // Progress follows the distance along the curve, not the spline parameter: 0.25 of a
        // length of 10 is x = 2.5.
        EXPECT_NEAR(line.At(p).x, 10 * p, 1e-2) << p;
        EXPECT_EQ(line.At(p).y, 0.0f);
    }
    // Coincident points, a lone point, out-of-range progress.
    PathCurve still({{2, 2, 2}, {2, 2, 2}}, PathType::Linear, 3);
    // The length is 0 here, so turning progress into a share of the distance must not divide by
    // it.
    EXPECT_EQ(still.At(0.5f), glm::vec3(2, 2, 2));
    PathCurve lone({{5, 0, 0}}, PathType::CatmullRom, 10);
    EXPECT_EQ(lone.At(0.7f), glm::vec3(5, 0, 0));
    // NaN counts as the start, and progress past 1 stops at the last point.
    EXPECT_EQ(line.At(kNaN), glm::vec3(0, 0, 0));
    EXPECT_EQ(line.At(7.0f), glm::vec3(10, 0, 0));
    EXPECT_THROW(PathCurve({}, PathType::Linear, 10), ArgumentException);

    // No waypoints: the tween stays put and still completes.
    int completions = 0;
    transform->SetPosition({3, 0, 0});
    // PathCurve refuses an empty list of points, but a path tween without waypoints is accepted,
    // and its 12 frames still end in the callback.
    Path(*transform, {}, 0.2f)->OnComplete([&] { ++completions; });
    Step(20);
    EXPECT_EQ(transform->Position(), glm::vec3(3, 0, 0));
    EXPECT_EQ(completions, 1);
}

TEST(TweenEase, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Walks the enum by number, so it relies on Linear being first, BounceInOut last and no gaps
    // between; an ease added outside that range would go untested.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::BounceInOut); ++e) {
        const auto ease = static_cast<Ease>(e);
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f) << e;
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f) << e;
        EXPECT_EQ(Evaluate(ease, kNaN), 0.0f) << e;
        EXPECT_EQ(Evaluate(ease, 2.0f), 1.0f) << e;
        EXPECT_FALSE(std::isnan(Evaluate(ease, 0.37f))) << e;
    }
    // 1 - (1 - 0.5)^2 = 0.75.
    EXPECT_FLOAT_EQ(Evaluate(Ease::QuadOut, 0.5f), 0.75f);
    // Only the input is limited to 0 to 1; results may leave that range in between.
    EXPECT_LT(Evaluate(Ease::BackIn, 0.2f), 0.0f) << "back curves overshoot";
}

}  // namespace
