// The per-frame size check of screen adaptation costs nothing between changes: no allocation, no raise.

#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/ugui/Canvas.h"
#include "services/AdaptationBase.h"
#include "services/AdaptationManager.h"
#include "tests/common/CountingAllocator.h"
#include "tests/common/EngineFixture.h"

namespace {

using namespace vorn::engine;
using namespace VornGame::Core;

using SteadyAdaptationTest = vorn::test::EngineFixture;

// Puts an adaptation camera and canvas into a running engine, lets three frames settle the
// start-up work, then checks that thirty further frames add no allocation and no resize event.
TEST_F(SteadyAdaptationTest, UnchangedScreensAllocateAndRaiseNothing) {
    Screen::SetResolution(1080, 2340);
    vorn::MakeRef<SceneObject>("Camera")->AddComponent<AdaptationCamera2D>();
    auto canvas = vorn::MakeRef<SceneObject>("Canvas", true);
    canvas->AddComponent<vorn::ugui::Canvas>();
    canvas->AddComponent<AdaptationCanvas>();
    int raises = 0;
    AdaptationManager::Instance()->onScreenResize.Add([&] { ++raises; });
    Step(3);
    ASSERT_EQ(raises, 1);

    // Taken after the settling frames because the counter is a running total, so the difference
    // covers the steady frames alone.
    const long before = vorn::test::Allocations();
    Step(30);
    EXPECT_EQ(vorn::test::Allocations() - before, 0);
    EXPECT_EQ(raises, 1);
}

}  // namespace
