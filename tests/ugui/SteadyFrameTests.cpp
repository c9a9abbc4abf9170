/*
 * Sets up a scaled canvas with a scroll rect, a fitted text label and an animator, then counts the
 * memory allocations made during ten frames in which the test changes nothing. Three warm-up
 * frames come first, so the count covers the settled state and not the setup.
 */
#include <gtest/gtest.h>

#include "platform/engine/Animator.h"
#include "platform/ugui/Layout.h"
#include "platform/ugui/ScrollRect.h"
#include "tests/common/CountingAllocator.h"
#include "tests/ugui/UiFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::ugui;

namespace UguiTests {
namespace {

using SteadyFrameTest = UiTest;

TEST_F(SteadyFrameTest, AFrameWithoutChangesAllocatesNothing) {
    auto canvas = MakeCanvas("Canvas");
    auto scaler = canvas->GetSceneObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    auto view = MakeRect("View", *canvas->GetTransform(), glm::vec2(0.5f), glm::vec2(0.5f), {400, 400});
    auto content = MakeRect("Content", *view, {0, 1}, {1, 1}, {0, 1600});
    auto scroll = view->GetSceneObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    auto label = MakeRect("Label", *content, {0, 1}, {1, 1}, {0, 10});
    label->GetSceneObject()->AddComponent<Text>()->text = "a fitted label";
    label->GetSceneObject()->AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    auto controller = MakeRef<AnimatorController>();
    controller->layers = {AnimatorLayer{"Base", "", {{"Idle", 1, true, 1}}, {}}};
    canvas->GetSceneObject()->AddComponent<Animator>()->SetRuntimeController(controller);
    MakeRef<SceneObject>("EventSystem")->AddComponent<UIEventSystem>();
    Step(3);  // first frames set things up

    // The counter is read after the warm-up, so what the makers and the first layout allocate is
    // left out. Just the difference matters: one allocation in any of the ten frames fails the
    // test.
    long before = vorn::test::Allocations();
    Step(10);
    EXPECT_EQ(vorn::test::Allocations() - before, 0);
}

}  // namespace
}  // namespace UguiTests
