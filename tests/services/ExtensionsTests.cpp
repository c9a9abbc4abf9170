// Delayed calls, hierarchy look-ups, canvas conversions and awaited toolkit clicks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Input.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/UIEventSystem.h"
#include "platform/ui/Widgets.h"
#include "services/BehaviourExt.h"
#include "services/CanvasExt.h"
#include "services/PUIExt.h"
#include "tests/common/EngineFixture.h"
#include "tests/services/ServicesTestSupport.h"

namespace {

using namespace vorn::engine;
using vorn::MakeRef;
using vorn::Ref;
using VornGame::Core::BehaviourExt;
using VornGame::Core::CanvasExt;
using VornGame::Core::PUIExt;

class ExtensionsTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Screen::SetResolution(720, 1280);
    }
    // A behaviour to own routines.
    static Ref<Camera> Host(const std::string& name = "Host") {
        return MakeRef<SceneObject>(name)->AddComponent<Camera>();
    }
    static Ref<RectTransform> Rect(const std::string& name, Transform& parent, glm::vec2 size) {
        auto obj = MakeRef<SceneObject>(name, true);
        auto rt = vorn::RefCast<RectTransform>(obj->GetTransform());
        rt->SetParent(&parent, false);
        rt->SetSizeDelta(size);
        return rt;
    }
};

TEST_F(ExtensionsTest, DelayInvokeWaitsInGameOrRealTimeFromTheNextFrameOn) {
    struct Case {
        const char* name;
        float time;
        bool unscale;
        float timeScale;
        int framesBeforeCall;  // frames of 0.125 s (exact in binary) stepped before the call is seen; -1: never within
                               // 20
    };
    const Case cases[] = {
        {"ZeroIsTheNextFrame", 0, false, 1, 1},          {"GameTime", 0.375f, false, 1, 3},
        {"GameTimeFrozen", 0.375f, false, 0, -1},        {"RealTimeWhileFrozen", 0.375f, true, 0, 3},
        {"GameTimeAtHalfSpeed", 0.375f, false, 0.5f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time::SetTimeScale(c.timeScale);
        int calls = 0;
        auto host = Host(c.name);
        BehaviourExt::DelayInvoke(
            *host, c.time, [&] { ++calls; }, c.unscale);
        EXPECT_EQ(calls, 0) << "never in the calling frame";
        int frames = 0;
        while (calls == 0 && frames < 20) {
            Step(1, 0.125f);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesBeforeCall < 0 ? 20 : c.framesBeforeCall);
        EXPECT_EQ(calls, c.framesBeforeCall < 0 ? 0 : 1);
        Step(5, 0.125f);
        EXPECT_LE(calls, 1) << "called once";
        Object::DestroyImmediate(host->GetSceneObject());  // a call still pending goes with it
    }
    Time::SetTimeScale(1);
}

TEST_F(ExtensionsTest, DelayInvokeRefusesNaNAndIsDroppedWithItsObject) {
    auto host = Host();
    int calls = 0;
    EXPECT_THROW(BehaviourExt::DelayInvoke(*host, std::numeric_limits<float>::quiet_NaN(), [&] { ++calls; }),
                 vorn::ArgumentException);
    BehaviourExt::DelayInvoke(*host, 0.1f, nullptr);  // a null call only waits
    BehaviourExt::DelayInvoke(*host, 0.2f, [&] { ++calls; });
    Step(1, 0.1f);
    host->GetSceneObject()->SetActive(false);
    host->GetSceneObject()->SetActive(true);
    Step(5, 0.1f);
    EXPECT_EQ(calls, 0) << "deactivation dropped the pending call";
    EXPECT_FALSE(Logged(LogType::Exception, "")) << "the null call did not fail";
}

TEST_F(ExtensionsTest, FindInParentsPrefersTheObjectItselfThenTheNearestAncestor) {
    auto top = MakeRef<SceneObject>("Top");
    auto topCamera = top->AddComponent<Camera>();
    auto middle = MakeRef<SceneObject>("Middle");
    middle->GetTransform()->SetParent(top->GetTransform());
    auto middleCamera = middle->AddComponent<Camera>();
    auto leaf = MakeRef<SceneObject>("Leaf");
    leaf->GetTransform()->SetParent(middle->GetTransform());
    middle->SetActive(false);  // inactive ancestors count

    EXPECT_EQ(BehaviourExt::FindInParents<Camera>(leaf), middleCamera);
    EXPECT_EQ(BehaviourExt::FindInParents<Camera>(middle), middleCamera);
    EXPECT_EQ(BehaviourExt::FindInParents<Camera>(top), topCamera);
    EXPECT_FALSE(BehaviourExt::FindInParents<vorn::ugui::Canvas>(leaf));
    EXPECT_FALSE(BehaviourExt::FindInParents<Camera>(nullptr));
}

TEST_F(ExtensionsTest, WorldToCanvasIsRelativeToTheCanvasCentreAndNeedsACamera) {
    auto canvas = MakeRef<SceneObject>("Canvas", true)->AddComponent<vorn::ugui::Canvas>();
    Step();  // laid out: 720 x 1280
    EXPECT_THROW(CanvasExt::WorldToCanvas(*canvas, {0, 0}), vorn::NullReferenceException);

    auto camObj = MakeRef<SceneObject>("Main");
    camObj->SetTag(Camera::kMainCameraTag);
    camObj->GetTransform()->SetPosition({1, 2, -10});
    auto cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 6.4f;  // 7.2 x 12.8 world units on 720 x 1280
    const struct {
        glm::vec2 world, canvas;
    } cases[] = {{{1, 2}, {0, 0}}, {{4.6f, 2}, {360, 0}}, {{1, -4.4f}, {0, -640}}, {{-0.8f, 5.2f}, {-180, 320}}};
    for (const auto& c : cases) {
        const glm::vec2 got = CanvasExt::WorldToCanvas(*canvas, c.world);
        EXPECT_NEAR(got.x, c.canvas.x, 1e-3) << c.world.x << "," << c.world.y;
        EXPECT_NEAR(got.y, c.canvas.y, 1e-3) << c.world.x << "," << c.world.y;
    }
    // A camera given is used instead of the main one.
    auto other = MakeRef<SceneObject>("Other");
    other->GetTransform()->SetPosition({0, 0, -10});
    auto second = other->AddComponent<Camera>();
    second->orthographic = true;
    second->orthographicSize = 6.4f;
    EXPECT_NEAR(CanvasExt::WorldToCanvas(*canvas, {0, 0}, second.Get()).x, 0, 1e-3);
}

TEST_F(ExtensionsTest, WorldRectRootCanvasAndTouchingTheUI) {
    auto root = MakeRef<SceneObject>("Root", true)->AddComponent<vorn::ugui::Canvas>();
    root->GetSceneObject()->AddComponent<vorn::ugui::GraphicRaycaster>();
    auto panel = Rect("Panel", *root->GetTransform(), {200, 100});
    panel->GetSceneObject()->AddComponent<vorn::ugui::Image>();
    auto nested = panel->GetSceneObject()->AddComponent<vorn::ugui::Canvas>();
    auto label = Rect("Label", *panel, {10, 10});
    auto loose = vorn::RefCast<RectTransform>(MakeRef<SceneObject>("Loose", true)->GetTransform());
    Step();

    EXPECT_EQ(CanvasExt::GetRootCanvas(*label), root) << "through the nested canvas";
    EXPECT_EQ(CanvasExt::GetRootCanvas(*vorn::RefCast<RectTransform>(root->GetTransform())), root);
    EXPECT_FALSE(CanvasExt::GetRootCanvas(*loose));
    nested->SetEnabled(false);

    // Overlay: the canvas sits at the screen centre, one world unit a pixel.
    panel->SetLocalScale({2, 0.5f, 1});
    const vorn::engine::Rect r = CanvasExt::GetWorldRect(*panel);
    EXPECT_FLOAT_EQ(r.x, 160);
    EXPECT_FLOAT_EQ(r.y, 615);
    EXPECT_FLOAT_EQ(r.width, 400);
    EXPECT_FLOAT_EQ(r.height, 50);

    Input::SetPointerPosition({360, 640});
    EXPECT_FALSE(CanvasExt::IsTouchUI()) << "no UI event system";
    MakeRef<SceneObject>("EventSystem")->AddComponent<vorn::ugui::UIEventSystem>();
    EXPECT_TRUE(CanvasExt::IsTouchUI());
    Input::SetPointerPosition({10, 10});
    EXPECT_FALSE(CanvasExt::IsTouchUI());
}

TEST_F(ExtensionsTest, WaitForClickCompletesEveryWaiterOnOneClickAndIsCanceledByDisposal) {
    auto button = MakeRef<vorn::ui::Button>();
    auto first = PUIExt::WaitForClick(*button);
    auto second = PUIExt::WaitForClick(*button);
    EXPECT_EQ(button->onClick().Count(), 2u);
    EXPECT_FALSE(first.IsCompleted());
    button->Click();
    EXPECT_TRUE(first.IsCompletedSuccessfully());
    EXPECT_TRUE(second.IsCompletedSuccessfully());
    EXPECT_TRUE(button->onClick().IsEmpty()) << "each handler removed itself";

    auto third = PUIExt::WaitForClick(*button);
    button->Click();
    EXPECT_TRUE(third.IsCompletedSuccessfully()) << "a later wait takes the next click";

    // Disposal clears the click listeners: the waiting task is canceled instead of waiting forever.
    auto pending = PUIExt::WaitForClick(*button);
    button->Dispose();
    EXPECT_TRUE(pending.IsCanceled());
    EXPECT_TRUE(VornServicesTests::Is<vorn::OperationCanceledException>(pending.Exception()));
    EXPECT_TRUE(PUIExt::WaitForClick(*button).IsCanceled()) << "a disposed button never clicks";
}

}  // namespace
