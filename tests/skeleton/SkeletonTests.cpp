/*
 * Checks how animation tracks advance, loop and raise completions, first on a bare AnimationTracks
 * and then through the two view components in a running scene. Each Update moves the tracks and
 * calls the completion handlers, which may themselves change tracks while the update is under way.
 * The views feed their tracks from scaled game time and set their start animation once they are
 * awake and have data. Exact names and times matter here, because the tests count loop ends from
 * the durations that Hero gives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/skeleton/SkeletonView.h"
#include "platform/tween/Shortcuts.h"
#include "tests/common/EngineFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::skeleton;

namespace {

// The durations drive the arithmetic in the tests: idle lasts 0.5 s, run 0.25 s, and pose has no
// length at all.
Ref<assets::SkeletonData> Hero() {
    return MakeRef<assets::SkeletonData>(
        "hero", std::vector<assets::SkeletonData::Animation>{{"idle", 0.5f}, {"run", 0.25f}, {"pose", 0.0f}}, "{}");
}

// Names of the animations whose completions were raised, in order.
struct Completions {
    // The handler keeps a pointer to this object, so it must stay in place and alive for as long
    // as the state can raise completions.
    explicit Completions(AnimationTracks& state) {
        state.Complete().Add([this](TrackAnimation& a) { names.push_back(a.Name()); });
    }
    std::vector<std::string> names;
};

TEST(AnimationTracks, RaisesCompletionAtEveryLoopEndAndOnceWithoutLoop) {
    AnimationTracks state(Hero());
    Completions seen(state);
    auto idle = state.SetAnimation(0, "idle", true);
    auto run = state.SetAnimation(1, "run", false);
    // The third step takes run past 0.25 s, so it ends first; idle ends at 0.5 s and again at 1.0
    // s.
    for (int i = 0; i < 10; ++i) state.Update(0.1f);  // 1.0 s
    EXPECT_EQ(seen.names, (std::vector<std::string>{"run", "idle", "idle"}));
    EXPECT_EQ(idle->CompletedCount(), 2);
    EXPECT_NEAR(idle->AnimationTime(), 0.0f, 1e-4);
    // Compared exactly: the time of an animation that does not loop is clamped to its duration,
    // not merely close to it.
    EXPECT_EQ(run->AnimationTime(), 0.25f) << "holds its last pose";
    EXPECT_TRUE(run->IsCurrent());

    seen.names.clear();
    // Track time goes from 1.0 s to 2.6 s and passes 1.5, 2.0 and 2.5 s, which leaves 0.1 s in the
    // loop. The finished run stays silent.
    state.Update(1.6f);  // one long frame passes three loop ends of a 0.5 s loop
    EXPECT_EQ(seen.names, (std::vector<std::string>{"idle", "idle", "idle"}));
    EXPECT_NEAR(idle->AnimationTime(), 0.1f, 1e-4);

    // A zero-length loop ends on every step that moves, never on a still one.
    seen.names.clear();
    state.SetAnimation(0, "pose", true);
    state.Update(0.0f);
    state.Update(0.1f);
    state.Update(0.1f);
    // A step that is not a number counts as no movement, so only the two steps of 0.1 s raise a
    // completion.
    state.Update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(seen.names, (std::vector<std::string>{"pose", "pose"}));
}

TEST(AnimationTracks, HandlersMayReplaceOrClearWhatCompleted) {
    AnimationTracks state(Hero());
    std::vector<std::string> seen;
    state.Complete().Add([&](TrackAnimation& a) {
        seen.push_back(a.Name() + "#" + std::to_string(a.TrackIndex()));
        // The handler still reads the finished animation after replacing it, so the state has to
        // keep that object alive until the handler returns.
        if (a.Name() == "run") state.SetAnimation(a.TrackIndex(), "idle", true);  // chain the next one
        if (a.TrackIndex() == 2) state.ClearTrack(3);
    });
    auto run = state.SetAnimation(0, "run", true);
    state.SetAnimation(2, "run", false);
    state.SetAnimation(3, "run", true);
    // Tracks run in index order. Track 0 swaps run for idle at 0.25 s, so the end at 0.5 s is
    // never raised. The handler for track 2 clears track 3 before its turn, so that track raises
    // nothing.
    state.Update(0.6f);  // would pass two loop ends of "run" on track 0 and 3
    EXPECT_EQ(seen, (std::vector<std::string>{"run#0", "run#2"}))
        << "a replaced or cleared animation raises nothing more";
    // The replaced animation is still readable through the held reference; it just no longer
    // counts as current.
    EXPECT_FALSE(run->IsCurrent());
    EXPECT_EQ(state.GetCurrent(0)->Name(), "idle");
    EXPECT_EQ(state.GetCurrent(2)->Name(), "idle");
    EXPECT_FALSE(state.GetCurrent(3));

    state.ClearTracks();
    seen.clear();
    state.Update(5.0f);
    EXPECT_TRUE(seen.empty());
}

TEST(AnimationTracks, RefusesWhatItCannotPlay) {
    AnimationTracks empty;
    // Without skeleton data the call fails for the state it is in, even though the name would be
    // fine; an unknown name or a bad index is an argument error instead.
    EXPECT_THROW(empty.SetAnimation(0, "idle", true), InvalidOperationException);
    AnimationTracks state(Hero());
    try {
        state.SetAnimation(0, "fly", true);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), "Animation not found: fly");
    }
    EXPECT_THROW(state.SetAnimation(-1, "idle", true), ArgumentOutOfRangeException);
    // The refused calls leave no half-made entry behind on the track.
    EXPECT_FALSE(state.GetCurrent(0));
    // Data unloaded with its bundle.
    auto data = Hero();
    AnimationTracks unloaded(data);
    // The state still holds its reference, yet destroyed data is treated like no data.
    Object::DestroyImmediate(data);
    EXPECT_THROW(unloaded.SetAnimation(0, "idle", true), InvalidOperationException);
}

class SkeletonViewTest : public test::EngineFixture {
protected:
    // The two view types name their start fields differently: animationName and loop on one,
    // startingAnimation and startingLoop on the other.
    void PrepareApp() override {
        WriteAppFile("app.json", R"({ "scenes": ["Stage"] })");
        WriteAppFile("Scenes/Stage.scene.json", R"({ "objects": [
            { "name": "Hero", "components": [
                { "type": "vorn.skeleton.SkeletonView", "fields": { "animationName": "idle", "loop": true } } ] },
            { "name": "Badge", "rectTransform": {}, "components": [
                { "type": "vorn.skeleton.SkeletonUIView",
                  "fields": { "startingAnimation": "run", "startingLoop": false } } ] } ] })");
    }
};

TEST_F(SkeletonViewTest, ScenePartsPlayTheirStartAnimationInGameTime) {
    ASSERT_TRUE(SceneManager::LoadScene("Stage"));
    auto hero = SceneObject::Find("Hero")->GetComponent<SkeletonView>();
    auto badge = SceneObject::Find("Badge")->GetComponent<SkeletonUIView>();
    ASSERT_TRUE(hero && badge);
    EXPECT_FALSE(hero->State().GetCurrent(0)) << "no data yet";
    hero->SetSkeletonData(Hero());  // after waking: the start animation is set at once
    badge->SetSkeletonData(Hero());
    auto idle = hero->State().GetCurrent(0);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->Name(), "idle");
    EXPECT_TRUE(idle->Loop());
    EXPECT_EQ(badge->State().GetCurrent(0)->Name(), "run");
    EXPECT_FALSE(badge->State().GetCurrent(0)->Loop());
    Completions seen(hero->State());

    // Frozen game time: the skeleton stands still while a real-time tween runs.
    Time::SetTimeScale(0);
    auto scale = tween::Scale(*hero->GetTransform(), 2.0f, 0.5f);
    // Real mode lets the tween reach its end in the same frames in which scaled time adds nothing
    // to the tracks.
    scale->SetTimeMode(tween::TimeMode::Real);
    Step(60);
    EXPECT_EQ(idle->TrackTime(), 0.0f);
    EXPECT_EQ(hero->GetTransform()->LocalScale(), glm::vec3(2.0f));

    Time::SetTimeScale(1);
    // The frames carry idle past 0.5 s and 1.0 s but not to 1.5 s, hence two completions; run does
    // not loop and completes once.
    Step(61);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"idle", "idle"}));
    EXPECT_EQ(badge->State().GetCurrent(0)->CompletedCount(), 1);

    // A disabled view does not advance.
    hero->SetEnabled(false);
    const float held = idle->TrackTime();
    Step(30);
    EXPECT_EQ(idle->TrackTime(), held);
}

TEST_F(SkeletonViewTest, DataGivenBeforeWakingStartsOnAwakeAndReplacingDataClearsTracks) {
    Ref<SceneObject> obj = MakeRef<SceneObject>("Dormant");
    // Adding a component to an inactive object does not wake it, so the name and the data can be
    // set before the view starts anything.
    obj->SetActive(false);
    auto view = obj->AddComponent<SkeletonView>();
    view->animationName = "run";
    view->SetSkeletonData(Hero());
    EXPECT_FALSE(view->State().GetCurrent(0));
    obj->SetActive(true);
    ASSERT_TRUE(view->State().GetCurrent(0));
    EXPECT_EQ(view->State().GetCurrent(0)->Name(), "run");

    // An animation started by hand on another track shows that new data clears every track and
    // then starts the configured animation again on track 0.
    view->State().SetAnimation(1, "idle", true);
    view->SetSkeletonData(Hero());
    EXPECT_FALSE(view->State().GetCurrent(1));
    EXPECT_EQ(view->State().GetCurrent(0)->Name(), "run");

    // A start animation the data lacks is an error on the console, not a crash.
    Ref<SceneObject> broken = MakeRef<SceneObject>("Broken");
    broken->SetActive(false);
    auto bad = broken->AddComponent<SkeletonView>();
    bad->animationName = "fly";
    bad->SetSkeletonData(Hero());
    // Waking is what tries to start the unknown animation. The exception ends up on the console
    // and does not leave SetActive.
    broken->SetActive(true);
    EXPECT_TRUE(Logged(LogType::Exception, "Animation not found: fly"));
}

}  // namespace
