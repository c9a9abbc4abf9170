#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "tests/ugui/UiFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::ugui;
using Strings = std::vector<std::string>;

namespace UguiTests {
namespace {

// Two overlay canvases (A under B) and a canvas seen through a camera (C):
//   A: "Back" covers the screen, "Ok" 200 x 100 at the centre (x 260..460, y 590..690);
//   B (sorting order 5): "Mask" covers the left half (x 0..360);
//   C: "World" covers the camera's view.
class RaycastTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        events = MakeRef<SceneObject>("EventSystem")->AddComponent<UIEventSystem>();
        a = MakeCanvas("A");
        back = AddImage(*Stretch("Back", *a->GetTransform()));
        ok = AddImage(*MakeRect("Ok", *a->GetTransform(), glm::vec2(0.5f), glm::vec2(0.5f), {200, 100}));
        b = MakeCanvas("B", 5);
        mask = AddImage(*MakeRect("Mask", *b->GetTransform(), {0, 0}, {0.5f, 1}, {0, 0}));
        auto camObj = MakeRef<SceneObject>("Camera");
        camObj->GetTransform()->SetPosition({0, 0, -10});
        cam = camObj->AddComponent<Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 6.4f;
        c = MakeCanvas("C", 100);  // a camera canvas stays under the overlays whatever its order
        c->renderMode = RenderMode::ScreenSpaceCamera;
        c->worldCamera = cam;
        c->planeDistance = 10;
        world = AddImage(*Stretch("World", *c->GetTransform()));
    }

    Strings HitsAt(glm::vec2 p) {
        PointerEvent e;
        e.position = p;
        std::vector<RaycastResult> hits;
        events->RaycastAll(e, hits);
        Strings names;
        for (auto& h : hits) names.push_back(h.object->Name());
        return names;
    }

    Ref<UIEventSystem> events;
    Ref<Canvas> a, b, c;
    Ref<Camera> cam;
    Ref<Image> back, ok, mask, world;
};

TEST_F(RaycastTest, HitsComeTopmostFirstAcrossCanvases) {
    EXPECT_EQ(HitsAt({400, 640}), (Strings{"Ok", "Back", "World"}));
    EXPECT_EQ(HitsAt({300, 640}), (Strings{"Mask", "Ok", "Back", "World"}));
    EXPECT_EQ(HitsAt({100, 100}), (Strings{"Mask", "Back", "World"}));
    EXPECT_EQ(HitsAt({-5, 640}), Strings{});

    b->sortingOrder = -1;  // overlays order among themselves by sorting order
    EXPECT_EQ(HitsAt({300, 640}), (Strings{"Ok", "Back", "Mask", "World"}));
    ok->GetRectTransform()->SetAsFirstSibling();  // drawn before the back, so under it
    EXPECT_EQ(HitsAt({400, 640}), (Strings{"Back", "Ok", "World"}));

    // The hit on the camera canvas lies on its plane, in front of the camera.
    PointerEvent e;
    e.position = {360, 640};
    std::vector<RaycastResult> hits;
    events->RaycastAll(e, hits);
    ASSERT_EQ(hits.back().object->Name(), "World");
    EXPECT_NEAR(hits.back().distance, 10, 1e-3);
    EXPECT_NEAR(hits.back().worldPosition.z, 0, 1e-3);
    EXPECT_EQ(hits.back().Raycaster()->EventCamera(), cam.Get());
}

TEST_F(RaycastTest, WhatIsNotHit) {
    ok->raycastTarget = false;
    mask->SetEnabled(false);
    EXPECT_EQ(HitsAt({300, 640}), (Strings{"Back", "World"}));
    ok->raycastTarget = true;
    mask->SetEnabled(true);

    b->GetSceneObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    ok->GetSceneObject()->SetActive(false);
    EXPECT_EQ(HitsAt({300, 640}), (Strings{"Back", "World"}));
    ok->GetSceneObject()->SetActive(true);

    // A nested canvas without a raycaster of its own is not hit by its parent's.
    auto nested = Stretch("Nested", *a->GetTransform());
    nested->GetSceneObject()->AddComponent<Canvas>();
    AddImage(*Stretch("Inside", *nested));
    EXPECT_EQ(HitsAt({400, 640}), (Strings{"Ok", "Back", "World"}));
    nested->GetSceneObject()->AddComponent<GraphicRaycaster>();
    EXPECT_EQ(HitsAt({400, 640}).front(), "Inside");

    // Outside the camera's part of the screen its canvas is not hit.
    cam->rect = Rect{0.5f, 0, 0.5f, 1};
    EXPECT_EQ(HitsAt({100, 100}), (Strings{"Inside", "Back"}));

    // A graphic facing away from the camera is skipped.
    world->GetTransform()->SetLocalEulerAngles({0, 180, 0});
    EXPECT_EQ(HitsAt({600, 100}), (Strings{"Inside", "Back"}));
}

TEST_F(RaycastTest, PointerOverUiUsesTheCurrentEventSystem) {
    Input::SetPointerPosition({400, 640});
    EXPECT_TRUE(events->IsPointerOverUI());
    EXPECT_EQ(UIEventSystem::Current(), events);
    Input::SetPointerPosition({2000, 640});
    EXPECT_FALSE(events->IsPointerOverUI());
    auto second = MakeRef<SceneObject>("Second")->AddComponent<UIEventSystem>();
    EXPECT_EQ(UIEventSystem::Current(), second);
    second->SetEnabled(false);
    EXPECT_EQ(UIEventSystem::Current(), events);
    events->SetEnabled(false);
    EXPECT_FALSE(UIEventSystem::Current());
}

}  // namespace
}  // namespace UguiTests
