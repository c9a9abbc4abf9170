// The animated window base: modal, centred, scaling in when shown, onShown once.

#include <gtest/gtest.h>

#include "tests/windows/WindowsFixture.h"
#include "windows/PUIWindowBase.h"

namespace WindowsTests {
namespace {

using namespace VornGame::Loader;
using vorn::Ref;

class PUIWindowBaseTest : public WindowsFixture {
protected:
    static Ref<vorn::ui::Component> Pane() {
        auto pane = vorn::MakeRef<vorn::ui::Component>();
        pane->SetSize(400, 300);
        return pane;
    }
};

TEST_F(PUIWindowBaseTest, ScalesInFromFourFifthsAndTellsOnShownOnce) {
    auto pane = Pane();
    auto window = vorn::MakeRef<PUIWindowBase>(pane, true, true);
    EXPECT_EQ(window->ContentPane().Get(), pane.Get());
    EXPECT_TRUE(window->Modal());
    // The 400 wide pane on the 720 wide root leaves 320, half on each side, so X is 160.
    EXPECT_EQ(window->X(), (720 - 400) / 2.0f) << "centred";
    int shown = 0;
    window->onShown().Add([&] { ++shown; });

    window->Show();
    EXPECT_FLOAT_EQ(window->ScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(window->ScaleY(), 0.8f);
    // With the pivot at one half the window grows from its middle and stays centred while it
    // scales.
    EXPECT_FLOAT_EQ(window->PivotX(), 0.5f);
    EXPECT_FLOAT_EQ(window->PivotY(), 0.5f);
    EXPECT_EQ(shown, 0);
    // Two steps make 0.25 s and the third brings it to 0.3125 s, so the tween must end between
    // those times. The step lengths are exact in binary and add up without rounding.
    Step(2, 0.125f);
    EXPECT_EQ(shown, 0) << "0.25 s in, the tween still runs";
    Step(1, 0.0625f);
    EXPECT_FLOAT_EQ(window->ScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(window->ScaleY(), 1.0f);
    EXPECT_EQ(shown, 1);
    // More frames after the end must not raise the event again.
    Step(10);
    EXPECT_EQ(shown, 1);
}

TEST_F(PUIWindowBaseTest, WithoutAnimationShowsAtOnce) {
    auto window = vorn::MakeRef<PUIWindowBase>(Pane(), false, false);
    EXPECT_FALSE(window->Modal());
    int shown = 0;
    window->onShown().Add([&] { ++shown; });
    window->Show();
    // Checked with no step after Show: without animation the listener runs inside the call.
    EXPECT_EQ(shown, 1);
    EXPECT_FLOAT_EQ(window->ScaleX(), 1.0f);

    // Nobody read onShown: showing calls no listener and raises nothing.
    auto quiet = vorn::MakeRef<PUIWindowBase>(Pane(), false, false);
    EXPECT_NO_THROW(quiet->Show());
    EXPECT_TRUE(quiet->IsShowing());
}

}  // namespace
}  // namespace WindowsTests
