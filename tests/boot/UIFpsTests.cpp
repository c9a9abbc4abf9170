// The frame-rate label: the mean of the per-frame rates over each interval, its colour bands and its label.

#include <gtest/gtest.h>

#include <string>

#include "boot/UIFps.h"
#include "platform/engine/Gui.h"
#include "tests/common/EngineFixture.h"

namespace {

using namespace vorn::engine;
using VornGame::Loader::UIFps;

struct Band {
    const char* name;
    int fps;
    const char* text;
    Color colour;
};

class UIFpsTest : public vorn::test::EngineFixture, public ::testing::WithParamInterface<Band> {};

TEST_P(UIFpsTest, ShowsTheMeanRateInItsColourBandEveryInterval) {
    const Band& band = GetParam();
    UIFps& fps = *UIFps::Instance();
    fps.Init();
    const float dt = 1.0f / static_cast<float>(band.fps);
    for (int interval = 0; interval < 2; ++interval) {
        // The colour is set again when an interval ends.
        fps.guiStyle.normal.textColor = Color::Clear();
        int frames = 0;
        while (fps.guiStyle.normal.textColor == Color::Clear() && frames < 100) {
            Step(1, dt);
            ++frames;
        }
        EXPECT_NEAR(frames * dt, 0.5f, dt * 1.01f) << "one interval of 0.5 s";
        EXPECT_EQ(fps.TextData(), band.text);
        EXPECT_EQ(fps.guiStyle.normal.textColor, band.colour);
    }
    ASSERT_EQ(Gui::Labels().size(), 1u);
    const GuiLabel& label = Gui::Labels()[0];
    EXPECT_EQ(label.text, band.text);
    EXPECT_EQ(label.position, (Rect{0, 30, 150, 100}));
    EXPECT_EQ(label.fontSize, 20);
}

INSTANTIATE_TEST_SUITE_P(Bands, UIFpsTest,
                         ::testing::Values(Band{"Green", 50, "FPS:50.00", UIFps::kGreen},
                                           Band{"Yellow", 22, "FPS:22.00", UIFps::kYellow},
                                           Band{"Red", 15, "FPS:15.00", UIFps::kRed}),
                         [](const ::testing::TestParamInfo<Band>& info) { return std::string(info.param.name); });

using UIFpsEdgeTest = vorn::test::EngineFixture;

TEST_F(UIFpsEdgeTest, FramesWithoutTimeAreSkippedAndHidingKeepsMeasuring) {
    UIFps& fps = *UIFps::Instance();
    // Before Init: the default style at a zero rectangle, and the first frame ends the first interval.
    Step(1, 0.02f);
    EXPECT_EQ(fps.TextData(), "FPS:50.00");
    ASSERT_EQ(Gui::Labels().size(), 1u);
    EXPECT_EQ(Gui::Labels()[0].position, Rect{});

    fps.Init();
    for (int i = 0; i < 30; ++i) {
        Step(1, 0.0f);  // a frame that took no time counts for nothing: never "FPS:inf"
        Step(1, 0.04f);
    }
    EXPECT_EQ(fps.TextData(), "FPS:25.00");
    EXPECT_EQ(fps.guiStyle.normal.textColor, UIFps::kGreen);

    fps.isShow = false;
    Step(20, 1.0f / 15);
    EXPECT_TRUE(Gui::Labels().empty());
    EXPECT_EQ(fps.TextData(), "FPS:15.00");
    EXPECT_EQ(fps.guiStyle.normal.textColor, UIFps::kRed);
}

}  // namespace
