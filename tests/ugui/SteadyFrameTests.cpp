#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine/Animator.h"
#include "platform/ugui/Layout.h"
#include "platform/ugui/ScrollRect.h"
#include "tests/ugui/UiFixture.h"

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

    long before = allocations.load();
    Step(10);
    EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
}  // namespace UguiTests
