// Overlays: the ad mask's time scale and its parts, what it keeps from the pointer, its text by language; the tip
// text's real-time sequence; the toast that shows nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/UIEventSystem.h"
#include "services/AdMask.h"
#include "services/TipText.h"
#include "services/Toast.h"
#include "tests/common/EngineFixture.h"

namespace {

using namespace VornGame::Core;
using vorn::MakeRef;
using vorn::Ref;
using vorn::engine::Application;
using vorn::engine::Object;
using vorn::engine::SceneObject;
using vorn::engine::SystemLanguage;
using vorn::engine::Time;
using Strings = std::vector<std::string>;

// Adds nothing to the engine fixture; it gives these tests their suite name and is the base of the
// two fixtures below that need more.
class OverlayTest : public vorn::test::EngineFixture {};

// ---- The ad mask's time scale.

struct TimeScaleCase {
    // Also becomes the test's name through the generator passed to INSTANTIATE_TEST_SUITE_P, so it
    // must be unique in the table and use letters and digits only.
    const char* name;
    // S Show, E ShowEmpty, H Hide, 2 game code sets the time scale to 2.
    const char* ops;
    // The time scale after the last op, counted from the 0.5 the test sets first.
    float expected;
    // isMasking after the last op; true only for the row that ends with the mask still up.
    bool masking;
};

// TEST_P needs both a test fixture and a parameter source, so the engine fixture is joined with
// WithParamInterface.
class AdMaskTimeScaleTest : public OverlayTest, public ::testing::WithParamInterface<TimeScaleCase> {};

// Runs the ops string as a small program, one letter per call, then compares the end state. For
// "SEH" the Show saves 0.5 and freezes time, the ShowEmpty must not drop that saved value, and the
// Hide brings 0.5 back.
TEST_P(AdMaskTimeScaleTest, ShowsDoNotStackAndOnlyAPendingShowIsRestored) {
    const TimeScaleCase& c = GetParam();
    // Neither 0 (frozen) nor 1 (normal speed), so a Hide that restores the saved value can be told
    // from one that just sets 1.
    Time::SetTimeScale(0.5f);
    AdMask& mask = *AdMask::Instance();
    for (const char* op = c.ops; *op; ++op) {
        switch (*op) {
            case 'S':
                mask.Show();
                // Holds for a repeated Show as well: in "SSH" the second one starts from 0 and
                // must not take that 0 as the value to restore.
                EXPECT_EQ(Time::TimeScale(), 0) << "frozen";
                EXPECT_EQ(mask.Group()->alpha, 1);
                break;
            case 'E':
                mask.ShowEmpty();
                // The time scale is not checked here because it depends on the ops before; the
                // comparison after the loop covers it.
                EXPECT_EQ(mask.Group()->alpha, 0);
                break;
            case 'H':
                mask.Hide();
                // Passes both when the canvas is inactive and when there is none. In "H" no show
                // has built the canvas, so the left side of the && guards the dereference.
                EXPECT_FALSE(mask.MaskCanvas() && mask.MaskCanvas()->GetSceneObject()->ActiveSelf());
                break;
            case '2':
                Time::SetTimeScale(2);
                break;
        }
        // A frame after each op, so whatever the mask does per frame gets its turn before the next
        // call.
        Step(1);
    }
    // Read once all ops have run, which is what tells the rows apart: "S2H" must end at 0.5, but
    // "SH2EH" at 2.
    EXPECT_EQ(Time::TimeScale(), c.expected);
    EXPECT_EQ(AdMask::isMasking, c.masking);
}

// The game starts each case at time scale 0.5.
const TimeScaleCase kTimeScaleCases[] = {
    {"ShowHide", "SH", 0.5f, false},
    {"ShowTwiceHide", "SSH", 0.5f, false},         // the second Show no longer saves the frozen 0
    {"HideAlone", "H", 0.5f, false},               // no Show pending: left alone (was: set to 1)
    {"ShowEmptyHide", "E2H", 2, false},            // game code's value stays (was: the last Show's, 1)
    {"ShowHideShowEmptyHide", "SH2EH", 2, false},  // the Show was ended by the first Hide
    {"ShowShowEmptyHide", "SEH", 0.5f, false},     // the Show is still pending under ShowEmpty
    {"GameCodeDuringShow", "S2H", 0.5f, false},    // Hide gives back what Show saved
    {"ShowWithoutHide", "SS", 0, true},
    {"ShowHideHide", "SHH", 0.5f, false},
};
// The generator replaces the default numeric suffix, so a failing row is reported by its name.
INSTANTIATE_TEST_SUITE_P(AdMask, AdMaskTimeScaleTest, ::testing::ValuesIn(kTimeScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The ad mask's parts.

TEST_F(OverlayTest, TheMaskCoversTheScreenAndCatchesThePointerEvenTransparent) {
    // TopHit below asks this event system directly through RaycastAll, so the test needs no
    // simulated pointer input.
    auto events = MakeRef<SceneObject>("EventSystem")->AddComponent<vorn::ugui::UIEventSystem>();
    auto game = MakeRef<SceneObject>("GameCanvas", true);
    game->AddComponent<vorn::ugui::Canvas>();
    // Puts the game canvas's graphics within reach of RaycastAll; the button could not be hit
    // otherwise.
    game->AddComponent<vorn::ugui::GraphicRaycaster>();
    // The true argument gives the object a RectTransform, which the cast below relies on.
    auto button = MakeRef<SceneObject>("Button", true);
    button->GetTransform()->SetParent(game->GetTransform(), false);
    button->AddComponent<vorn::ugui::Image>();
    auto buttonRect = vorn::RefCast<vorn::engine::RectTransform>(button->GetTransform());
    // Anchors at opposite corners with a zero size delta stretch the button over the whole canvas,
    // so it lies under any point the test probes.
    buttonRect->SetAnchorMin({0, 0});
    buttonRect->SetAnchorMax({1, 1});
    buttonRect->SetSizeDelta({0, 0});
    // Away from the loading text in the middle.
    auto TopHit = [&] {
        // No frame is stepped between showing or hiding the mask and the raycast, so the canvases
        // are brought up to date by hand.
        vorn::ugui::Canvas::ForceUpdateCanvases();
        vorn::ugui::PointerEvent e;
        e.position = {100, 100};
        std::vector<vorn::ugui::RaycastResult> hits;
        events->RaycastAll(e, hits);
        return hits.empty() ? std::string("<none>") : hits.front().object->Name();
    };
    // The baseline: the pointer reaches the button before there is a mask, so a later "Mask" can
    // only come from the mask.
    EXPECT_EQ(TopHit(), "Button");

    AdMask& mask = *AdMask::Instance();
    // Getting the instance alone builds nothing; the first show does.
    EXPECT_FALSE(mask.MaskCanvas()) << "built on first use";
    mask.Show();
    // Kept to the end of the test, where it shows that a later show reuses this canvas.
    Ref<vorn::ugui::Canvas> canvas = mask.MaskCanvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->GetSceneObject()->Name(), "Canvas");
    // The canvas hangs under the mask's own object, which lets the rebuild test count leftovers as
    // children of it.
    EXPECT_EQ(canvas->GetTransform()->Parent(), mask.GetTransform());
    EXPECT_EQ(canvas->renderMode, vorn::ugui::RenderMode::ScreenSpaceOverlay);
    // The game canvas keeps its default order, so this high one sorts the mask above it.
    EXPECT_EQ(canvas->sortingOrder, 32765);
    EXPECT_TRUE(canvas->GetSceneObject()->GetComponent<vorn::ugui::CanvasScaler>());

    Ref<SceneObject> panel = mask.Group()->GetSceneObject();
    EXPECT_EQ(panel->Name(), "Mask");
    auto image = panel->GetComponent<vorn::ugui::Image>();
    ASSERT_TRUE(image);
    // The dimming is the image's own alpha of 0.78. Show and ShowEmpty change the group's alpha
    // instead, 1 or 0, and leave this colour as it is.
    EXPECT_EQ(image->color, (vorn::engine::Color{0, 0, 0, 0.78f}));
    auto rect = vorn::RefCast<vorn::engine::RectTransform>(panel->GetTransform());
    // The same stretch as the button's: the panel takes the canvas's size whatever the resolution.
    EXPECT_EQ(rect->AnchorMin(), glm::vec2(0, 0));
    EXPECT_EQ(rect->AnchorMax(), glm::vec2(1, 1));
    EXPECT_EQ(rect->SizeDelta(), glm::vec2(0, 0));
    Ref<vorn::ugui::Text> tip = mask.TipLabel();
    EXPECT_EQ(tip->GetSceneObject()->Name(), "Tip");
    // Being a child of the panel that carries the group, the text fades with it and is hidden by
    // ShowEmpty too.
    EXPECT_EQ(tip->GetTransform()->Parent(), panel->GetTransform());
    EXPECT_EQ(tip->font, "Arial.ttf");
    EXPECT_EQ(tip->fontSize, 45);
    EXPECT_EQ(tip->alignment, vorn::ugui::TextAnchor::MiddleCenter);
    EXPECT_EQ(tip->horizontalOverflow, vorn::ugui::HorizontalWrapMode::Overflow);
    EXPECT_EQ(tip->verticalOverflow, vorn::ugui::VerticalWrapMode::Overflow);
    EXPECT_EQ(tip->color, vorn::engine::Color::White());

    EXPECT_EQ(TopHit(), "Mask");
    mask.Hide();
    // Hide has to let the pointer through again, not just make the mask invisible.
    EXPECT_EQ(TopHit(), "Button");
    mask.ShowEmpty();
    EXPECT_EQ(TopHit(), "Mask") << "a transparent mask still keeps the pointer";
    EXPECT_EQ(mask.MaskCanvas(), canvas) << "reused";
}

// The language is read only while the mask is built, so each pass destroys the canvas to force a
// new build. The three Chinese values give the Chinese text and the others fall back to English.
TEST_F(OverlayTest, TheMaskTextFollowsTheLanguageReadWhenItIsBuilt) {
    struct Case {
        SystemLanguage language;
        const char* text;
    };
    const Case cases[] = {
        {SystemLanguage::Chinese, AdMask::kChineseText},
        {SystemLanguage::ChineseSimplified, AdMask::kChineseText},
        {SystemLanguage::ChineseTraditional, AdMask::kChineseText},
        {SystemLanguage::English, AdMask::kEnglishText},
        {SystemLanguage::Japanese, AdMask::kEnglishText},
        {SystemLanguage::Unknown, AdMask::kEnglishText},
    };
    // The table compares the mask with these same constants, so a changed constant would pass
    // there; the literals pin the wording.
    EXPECT_STREQ(AdMask::kChineseText, "广告加载中...");
    EXPECT_STREQ(AdMask::kEnglishText, "Ad is loading...");
    AdMask& mask = *AdMask::Instance();
    for (const Case& c : cases) {
        Application::SetSystemLanguage(c.language);
        // DestroyImmediate, because the next line must already find the canvas gone; a plain
        // Destroy needs a frame. On the first pass there is nothing to destroy.
        if (mask.MaskCanvas()) Object::DestroyImmediate(mask.MaskCanvas()->GetSceneObject());
        mask.ShowEmpty();
        EXPECT_EQ(mask.TipLabel()->text, c.text) << static_cast<int>(c.language);
    }
    // The last build was for Unknown and so in English. Switching to Chinese and reopening without
    // destroying anything must leave that text alone.
    Application::SetSystemLanguage(SystemLanguage::ChineseSimplified);
    mask.Hide();
    mask.ShowEmpty();
    EXPECT_EQ(mask.TipLabel()->text, AdMask::kEnglishText) << "read once, when built";
}

// Each round breaks one part of a shown mask, then expects the next Hide and Show to give a
// complete new one.
TEST_F(OverlayTest, TheMaskIsRebuiltWhenAnyOfItsPartsWasDestroyed) {
    AdMask& mask = *AdMask::Instance();
    // "group" takes only the component and leaves the Mask object standing, a loss that a check of
    // the objects alone would miss.
    const char* parts[] = {"Canvas", "Mask", "Tip", "group"};
    for (const char* part : parts) {
        mask.Show();
        Ref<vorn::ugui::Canvas> before = mask.MaskCanvas();
        const std::string what = part;
        if (what == "Canvas")
            Object::Destroy(before->GetSceneObject());
        else if (what == "Mask")
            Object::Destroy(mask.Group()->GetSceneObject());
        else if (what == "Tip")
            Object::Destroy(mask.TipLabel()->GetSceneObject());
        else
            Object::Destroy(mask.Group());
        // Destroy takes effect by the end of the frame, so one frame passes before the mask is
        // used again.
        Step(1);
        // Hide runs on the damaged mask: it must cope with the missing part and still give back
        // the time scale the Show saved.
        mask.Hide();
        mask.Show();
        ASSERT_TRUE(mask.MaskCanvas() && mask.Group() && mask.TipLabel()) << part;
        // Losing the tip alone also replaces the whole canvas; parts are not mended one by one.
        EXPECT_NE(mask.MaskCanvas(), before) << part;
        EXPECT_TRUE(mask.TipLabel()->GetSceneObject()->ActiveInHierarchy()) << part;
        EXPECT_EQ(mask.GetTransform()->ChildCount(), 1) << part << ": what was left of the old mask went";
        mask.Hide();
    }
    // Each Show was paired with a Hide, so the normal speed is back. A value lost with a broken
    // mask would leave 0 here.
    EXPECT_EQ(Time::TimeScale(), 1);
}

// ---- The tip text.

class TipTextTest : public OverlayTest {
protected:
    // Builds a tip resting at local y 100 and leaves it inactive, so Show itself has to switch it
    // on. The height is set before TipText is added, and is in place whenever the component reads
    // it.
    void SetUp() override {
        OverlayTest::SetUp();
        auto object = MakeRef<SceneObject>("Tip", true);
        object->GetTransform()->SetLocalPosition({0, 100, 0});
        tip = object->AddComponent<TipText>();
        tip->tipText = object->AddComponent<vorn::ugui::Text>();
        tip->group = object->AddComponent<vorn::ugui::CanvasGroup>();
        object->SetActive(false);
    }
    float Y() const { return tip->GetTransform()->LocalPosition().y; }
    float Alpha() const { return tip->group->alpha; }
    bool Active() const { return tip->GetSceneObject()->ActiveSelf(); }
    // Counts the tweens that target the group, the handle by which the tests spot leftovers.
    std::size_t Tweens() const { return vorn::tween::TweensOf(tip->group).size(); }

    Ref<TipText> tip;
};

// 1/8 s frames of real time; game time frozen throughout.
constexpr float kTipDt = 0.125f;

TEST_F(TipTextTest, TheSequenceRunsInRealTimeAndPutsTheTipBack) {
    // Game time stands still, so any progress below must come from real time.
    Time::SetTimeScale(0);
    tip->Show("Saved");
    EXPECT_EQ(tip->tipText->text, "Saved");
    EXPECT_TRUE(Active());
    EXPECT_EQ(Alpha(), 0);

    struct Sample {
        int frames;  // since Show
        // Bounds for the alpha and for the rise above the starting y of 100; equal bounds mean an
        // exact value.
        float alphaMin, alphaMax, riseMin, riseMax;
    };
    const Sample samples[] = {
        {2, 0.1f, 0.99f, 5, 49.9f},  // fading in and rising
        {4, 1, 1, 50, 50},           // 0.5 s: in, risen by 50
        {12, 1, 1, 50, 50},          // 1.5 s: held
        {14, 0.01f, 0.99f, 50, 50},  // fading out in place
    };
    // Frames stepped so far. Each sample steps only the difference: 2, 2, 8 and 2 frames, then 6
    // more to reach 20.
    int at = 0;
    for (const Sample& s : samples) {
        Step(s.frames - at, kTipDt);
        at = s.frames;
        EXPECT_GE(Alpha(), s.alphaMin) << s.frames;
        EXPECT_LE(Alpha(), s.alphaMax) << s.frames;
        EXPECT_GE(Y() - 100, s.riseMin - 1e-3f) << s.frames;
        EXPECT_LE(Y() - 100, s.riseMax + 1e-3f) << s.frames;
        EXPECT_TRUE(Active()) << s.frames;
    }
    Step(20 - at, kTipDt);  // 2.5 s
    EXPECT_FALSE(Active());
    EXPECT_EQ(Alpha(), 0);
    EXPECT_NEAR(Y(), 100, 1e-4) << "back at its starting place";
    EXPECT_EQ(Tweens(), 0u);

    // Comes last because it leaves the tip unusable.
    tip->tipText = nullptr;
    EXPECT_THROW(tip->Show("x"), vorn::NullReferenceException);
}

// Each Show after the first interrupts a tip that is held at its top. If the start were read from
// where the tip stands, the second round would begin at 150 and rise to 200.
TEST_F(TipTextTest, ARepeatedShowStartsOverWithoutDriftOrLeftoverTweens) {
    for (int round = 0; round < 3; ++round) {
        tip->Show("tip " + std::to_string(round));
        EXPECT_NEAR(Y(), 100, 1e-4) << "the running tip was put back";
        EXPECT_EQ(Alpha(), 0);
        EXPECT_EQ(Tweens(), 1u) << "the rewound sequence was ended, not left paused";
        Step(8, kTipDt);  // 1 s
        EXPECT_NEAR(Y(), 150, 1e-3);
    }
    // With the 8 frames of the last round this makes 20, or 2.5 s since the last Show: the full
    // sequence.
    Step(12, kTipDt);
    EXPECT_FALSE(Active());
    EXPECT_NEAR(Y(), 100, 1e-4);
    // Counts every tween, not just the group's, so a forgotten move of the transform would show as
    // well.
    EXPECT_EQ(vorn::tween::ActiveCount(), 0);
}

// ---- The toast.

TEST_F(OverlayTest, TheToastShowsNothing) {
    Toast& toast = *Toast::Instance();
    toast.Show("hello");
    toast.Show("");
    // Two frames give anything made late the chance to appear before the counts.
    Step(2);
    EXPECT_EQ(toast.GetTransform()->ChildCount(), 0);
    EXPECT_EQ(toast.GetSceneObject()->ComponentCount(), 2) << "its transform and itself";
    EXPECT_TRUE(vorn::ugui::Canvas::AllCanvases().empty());
}

}  // namespace
