// The pager over a scroll view, and skeleton auto-play.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/rt/Time.h"
#include "platform/skeleton/SkeletonView.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/ScrollRect.h"
#include "services/PageView.h"
#include "services/SkeletonAutoPlay.h"
#include "tests/common/EngineFixture.h"

namespace {

using namespace vorn::engine;
using vorn::MakeRef;
using vorn::Ref;
using VornGame::Core::PageView;
using VornGame::Core::SkeletonAutoPlay;
using VornGame::Core::SkeletonUIAutoPlay;

// A 600 x 400 pager at the centre of a 720 x 1280 overlay canvas. Its content is pinned to the viewport's left
// edge (anchored x 0 shows the first page); page i is 520 wide at content x 300 + 600 i (a step of 600 with
// the spacing of 80).
class PageViewTest : public vorn::test::EngineFixture {
protected:
    // The pointer y of 640 in the drag test is the middle of this screen height, which is where
    // the pager sits.
    void SetUp() override {
        EngineFixture::SetUp();
        Screen::SetResolution(720, 1280);
        canvas = MakeRef<SceneObject>("Canvas", true)->AddComponent<vorn::ugui::Canvas>();
    }

    // Builds a pager with its content and pages. contentWidth is free of pageCount, so a case can
    // ask for a width that does not fit its pages, even 0.
    Ref<PageView> MakePager(int pageCount, float contentWidth) {
        auto obj = MakeRef<SceneObject>("Pager", true);
        auto rect = vorn::RefCast<RectTransform>(obj->GetTransform());
        rect->SetParent(canvas->GetTransform(), false);
        rect->SetSizeDelta({600, 400});
        // Anchored and pivoted at the left edge, the content's x is directly the scroll offset: 0
        // at the start, negative further on.
        auto content = Rect("Content", *rect, {0, 0.5f}, {0, 0.5f}, {contentWidth, 400});
        content->SetPivot({0, 0.5f});
        auto pager = obj->AddComponent<PageView>();
        auto scroll = obj->GetComponent<vorn::ugui::ScrollRect>();
        EXPECT_EQ(pager->view, scroll) << "added for the pager and taken when it wakes";
        scroll->content = content;
        // With vertical movement, bounds and inertia off, the content moves only when the pager or
        // a test moves it.
        scroll->vertical = false;
        scroll->movementType = vorn::ugui::MovementType::Unrestricted;
        scroll->inertia = false;
        for (int i = 0; i < pageCount; ++i) {
            auto page = Rect("Page" + std::to_string(i), *content, {0, 0.5f}, {0, 0.5f}, {520, 400});
            // Page 2 sits at 1500, so content x -1200 brings it to 300, the middle of the 600 wide
            // viewport.
            page->SetAnchoredPosition({300.0f + 600.0f * static_cast<float>(i), 0});
            // The order of adding is the page index.
            pager->AddPage(page);
        }
        return pager;
    }
    // Makes a child rect. The callers pass the same point for both anchors, so the size delta is
    // the plain size.
    static Ref<RectTransform> Rect(const std::string& name, Transform& parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                                   glm::vec2 size) {
        auto rt = vorn::RefCast<RectTransform>(MakeRef<SceneObject>(name, true)->GetTransform());
        rt->SetParent(&parent, false);
        rt->SetAnchorMin(anchorMin);
        rt->SetAnchorMax(anchorMax);
        rt->SetSizeDelta(size);
        return rt;
    }

    Ref<vorn::ugui::Canvas> canvas;
};

TEST_F(PageViewTest, ADragLandsOnThePageOfItsPositionAndFlick) {
    struct Case {
        const char* name;
        int pages;
        float contentWidth, contentX;
        // With the frames these give the flick speed: from 400 to 100 in 2 frames is -300 px in
        // 0.1 s.
        float fromX, toX;  // pointer x at the begin and the end of the drag
        int frames;        // of 0.05 s between them
        // At 0 no game time passes during the drag, so there is no speed to divide out.
        float timeScale;
        int index;
        // The page's share of the way, index / (pages - 1): page 3 of five gives 0.75. A single
        // page gives 0, as there is nothing to divide by.
        float target;
    };
    const Case cases[] = {
        {"MiddleOfFiveStill", 5, 3000, -1500, 400, 400, 2, 1, 2, 0.5f},
        {"QuarterOfThreeRoundsHalfToEven", 3, 2000, -500, 400, 400, 2, 1, 0, 0},
        {"FlickLeftLandsLater", 5, 3000, -1500, 400, 100, 2, 1, 3, 0.75f},  // -3000 px/s: t = 0.7
        {"FlickRightLandsEarlier", 5, 3000, -1500, 100, 400, 2, 1, 1, 0.25f},
        {"HardFlickClampsToTheLast", 5, 3000, -1500, 700, 0, 1, 1, 4, 1},
        {"FrozenTimeUsesThePositionAlone", 5, 3000, -1500, 700, 0, 2, 0, 2, 0.5f},
        {"OnePage", 1, 600, 0, 400, 100, 2, 1, 0, 0},
        {"NoContentWidth", 5, 0, -100, 400, 100, 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pager for each case, destroyed at its end, so no index or target carries over.
        auto pager = MakePager(c.pages, c.contentWidth);
        // Lets the pager start up before the content is moved by hand.
        Step();
        pager->Content()->SetAnchoredPosition({c.contentX, 0});
        Time::SetTimeScale(c.timeScale);
        vorn::ugui::PointerEvent e;
        Input::SetPointerPosition({c.fromX, 640});
        // Begins before the frames are stepped: the glide stops during a drag and so cannot pull
        // the content away from contentX.
        pager->OnBeginDrag(e);
        Step(c.frames, 0.05f);
        // The event itself keeps its defaults; the pointer's travel reaches the pager through
        // Input alone.
        Input::SetPointerPosition({c.toX, 640});
        pager->OnEndDrag(e);
        EXPECT_EQ(pager->currentPageIndex, c.index);
        EXPECT_FLOAT_EQ(pager->targetHorizontal, c.target);
        // Back to normal before the next case, whose first frame must run in game time.
        Time::SetTimeScale(1);
        Object::DestroyImmediate(pager->GetSceneObject());
    }
}

// The share of the remaining way covered in a frame grows with its game time: 0.05 s covers half
// and 0.1 s all of it. The frame lengths here are chosen for those round values.
TEST_F(PageViewTest, PagesSinkByDistanceAndTheViewGlidesInGameTime) {
    auto pager = MakePager(3, 1800);
    auto scroll = pager->view;
    Step(1, 0.1f);  // t = 1: straight to the targets
    const float depths[] = {0, 220, 440};
    // Depth is 220 per step of distance: page 1 is 600 away, one step, and page 2 is 1200 away,
    // two steps.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pager->pages[i]->AnchoredPosition3D().z, depths[i], 1e-3) << i;
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 0, 1e-5);

    // Set directly, with no drag, to test the glide by itself.
    pager->targetHorizontal = 1;
    Step(1, 0.05f);  // t = 0.5: half of the way
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 0.5f, 1e-4);
    Time::SetTimeScale(0);
    Step(10, 0.05f);
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 0.5f, 1e-4) << "frozen";
    Time::SetTimeScale(1);
    Step(1, 0.05f);
    // Half of the remaining 0.5 is added to 0.5, which shows that the frozen frames left no time
    // to catch up on.
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 0.75f, 1e-4);

    // At the right end (content x -1200) page 2 is centred and page 0 two steps away.
    Step(2, 0.1f);
    // Content 1800 wide in a viewport of 600 scrolls by 1200, which puts page 2 at 300 and page 0
    // at -900.
    EXPECT_NEAR(pager->pages[2]->AnchoredPosition3D().z, 0, 1e-3);
    EXPECT_NEAR(pager->pages[0]->AnchoredPosition3D().z, 440, 1e-3);

    // Pages without a step (size + spacing 0) do not sink: no division by zero.
    pager->spacing = -520;
    Step(1, 0.1f);
    for (const auto& page : pager->pages) EXPECT_EQ(page->AnchoredPosition3D().z, 0);
    pager->spacing = 80;

    // While dragging the view does not glide.
    vorn::ugui::PointerEvent e;
    // The drag is never ended, so it still holds during the frames below.
    pager->OnBeginDrag(e);
    pager->targetHorizontal = 0;
    Step(3, 0.1f);
    // Without the drag a single 0.1 s frame would have gone all the way to 0.
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 1, 1e-4);
}

class SkeletonAutoPlayTest : public vorn::test::EngineFixture {
protected:
    // The lengths, 0.5 s for idle and 0.25 s for run, are what the completion counts below are
    // worked out from.
    static Ref<vorn::assets::SkeletonData> Hero() {
        return MakeRef<vorn::assets::SkeletonData>(
            "hero", std::vector<vorn::assets::SkeletonData::Animation>{{"idle", 0.5f}, {"run", 0.25f}}, "{}");
    }
    // A skeleton playing idle in a loop with an auto-play beside it, counting its completion events.
    template <class View, class AutoPlay>
    Ref<AutoPlay> Make(std::function<void(View&)> configure) {
        // The object stays inactive while it is put together, so view and auto-play wake with the
        // settings, data and listener already there.
        auto obj = MakeRef<SceneObject>("Hero");
        obj->SetActive(false);
        auto view = obj->AddComponent<View>();
        // Configured before the data is set, so the starting animation is known when the data
        // arrives.
        configure(*view);
        view->SetSkeletonData(Hero());
        auto play = obj->AddComponent<AutoPlay>();
        play->onCompleteEvent.AddListener([this] { ++completions; });
        obj->SetActive(true);
        return play;
    }
    // Goes through the common base, so the same helper serves the scene view and the UI view.
    static vorn::skeleton::AnimationTracks& State(vorn::engine::Component& c) {
        return c.GetComponent<vorn::skeleton::SkeletonViewBase>()->State();
    }

    int completions = 0;
};

// Auto-play remembers the animation set last and starts it afresh one frame after being enabled.
// The test tells a replay from a track that simply went on by comparing track objects, since the
// name is the same in both.
TEST_F(SkeletonAutoPlayTest, ReplaysTheAnimationSetLastOneFrameAfterEachEnable) {
    auto play = Make<vorn::skeleton::SkeletonView, SkeletonAutoPlay>([](auto& v) {
        v.animationName = "idle";
        v.loop = true;
    });
    auto& state = State(*play);
    EXPECT_EQ(play->AnimationName(), "idle");
    EXPECT_TRUE(play->Loop());
    Ref<vorn::skeleton::TrackAnimation> started = state.GetCurrent(0);
    Step();
    ASSERT_TRUE(state.GetCurrent(0));
    EXPECT_NE(state.GetCurrent(0), started) << "replayed one frame after the enable";

    play->SetAnimation("run");
    Ref<vorn::skeleton::TrackAnimation> run = state.GetCurrent(0);
    EXPECT_EQ(run->Name(), "run");
    EXPECT_TRUE(run->Loop()) << "the loop setting is kept";
    play->SetAnimation("run");
    EXPECT_EQ(state.GetCurrent(0), run) << "the animation playing already: nothing";

    Step(30, 1.0f / 60);  // 0.5 s of a 0.25 s loop
    // 0.5 / 0.25 = 2 ends of the loop; the single frame of idle before it was too short to add
    // one.
    EXPECT_EQ(completions, 2);

    play->SetEnabled(false);
    play->SetEnabled(true);
    EXPECT_EQ(state.GetCurrent(0), run) << "not before the next frame";
    Step();
    ASSERT_TRUE(state.GetCurrent(0));
    EXPECT_EQ(state.GetCurrent(0)->Name(), "run") << "the one set last, not the configured one";
    EXPECT_NE(state.GetCurrent(0), run) << "from its start";

    play->playStart = false;
    Ref<vorn::skeleton::TrackAnimation> current = state.GetCurrent(0);
    // Toggles the whole object this time, not just the component, which enables auto-play again
    // all the same.
    play->GetSceneObject()->SetActive(false);
    play->GetSceneObject()->SetActive(true);
    // A replay comes one frame after the enable, so two frames are enough to catch an unwanted
    // one.
    Step(2);
    EXPECT_EQ(state.GetCurrent(0), current) << "playStart off leaves it untouched";
}

TEST_F(SkeletonAutoPlayTest, TheUIVariantReadsTheStartingSettingsAndADestroyedOneLetsGo) {
    auto play = Make<vorn::skeleton::SkeletonUIView, SkeletonUIAutoPlay>([](auto& v) {
        v.startingAnimation = "run";
        v.startingLoop = true;
    });
    EXPECT_EQ(play->AnimationName(), "run");
    EXPECT_TRUE(play->Loop());
    auto& state = State(*play);
    // Compared with the count after the destroy, so handlers of other listeners do not matter.
    const std::size_t handlers = state.Complete().Count();
    Step(20, 1.0f / 60);
    // 20 frames are 0.33 s: past the first end at 0.25 s, short of the second at 0.5 s.
    EXPECT_EQ(completions, 1);

    // Only the auto-play goes and the skeleton plays on. The next second holds about four more
    // ends, none of which may reach the listener.
    Object::DestroyImmediate(play);
    EXPECT_EQ(state.Complete().Count(), handlers - 1) << "unsubscribed";
    Step(60, 1.0f / 60);
    EXPECT_EQ(completions, 1);

    // No skeleton component: nothing at all.
    auto lone = MakeRef<SceneObject>("Lone")->AddComponent<SkeletonAutoPlay>();
    // Must be harmless without a skeleton: the name stays empty and no exception is logged.
    lone->SetAnimation("run");
    Step(2);
    EXPECT_EQ(lone->AnimationName(), "");
    EXPECT_FALSE(Logged(LogType::Exception, ""));
}

}  // namespace
