// The per-frame size check of screen adaptation costs nothing between changes: no allocation, no raise.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/ugui/Canvas.h"
#include "services/AdaptationBase.h"
#include "services/AdaptationManager.h"
#include "tests/common/EngineFixture.h"

namespace {
std::atomic<long> allocations{0};
}

// Counts every allocation of this test program. The replacement new takes its memory from malloc, so
// free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace vorn::engine;
using namespace VornGame::Core;

using SteadyAdaptationTest = vorn::test::EngineFixture;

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

    const long before = allocations.load();
    Step(30);
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_EQ(raises, 1);
}

}  // namespace
