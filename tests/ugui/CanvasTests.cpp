/*
 * Checks how canvases take size, scale and place from the screen or a camera, how child rectangles
 * follow them, and how nested canvases and groups combine. The layout tests build a scene with the
 * fixture helpers, set the static Screen resolution and then run a layout pass, by Step or
 * Canvas::ForceUpdateCanvases, before they read the results. The last test needs no such pass: it
 * reads root canvases and group values straight after each change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Camera.h"
#include "tests/ugui/UiFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::ugui;

namespace UguiTests {
namespace {

using CanvasTest = UiTest;

// One row of scaler settings with the factor expected from them. The weight matters just for
// MatchWidthOrHeight, where 0 follows the width and 1 the height.
struct ScaleCase {
    int width, height;
    ScaleMode mode;
    ScreenMatchMode match;
    float weight;
    float scale;
};

TEST_F(CanvasTest, TheScalerSizesTheOverlayCanvasToTheScreen) {
    auto canvas = MakeCanvas("Canvas");
    auto scaler = canvas->GetSceneObject()->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {720, 1280};
    // On 1080 x 2340 the ratios to the reference are 1080/720 = 1.5 and 2340/1280 = 1.828. Weight
    // 0.5 gives their geometric mean, 1.656; a plain average, 1.664, would fail the tolerance.
    // Expand takes the smaller ratio and Shrink the larger. The 1920 x 1080 row makes height the
    // smaller one (0.844 against 2.667), so Expand can't pass by following the width.
    const ScaleCase cases[] = {
        {720, 1280, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1},
        {1080, 2340, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1.5f},
        {1080, 2340, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 2340.0f / 1280},
        {1080, 2340, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f,
         std::sqrt(1.5f * 2340.0f / 1280)},
        {1080, 2340, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 1.5f},
        {1080, 2340, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, 2340.0f / 1280},
        {1920, 1080, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 1080.0f / 1280},
        {1536, 2048, ScaleMode::ConstantPixelSize, ScreenMatchMode::Expand, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + rt::EnumName(c.match));
        Screen::SetResolution(c.width, c.height);
        scaler->uiScaleMode = c.mode;
        scaler->screenMatchMode = c.match;
        scaler->matchWidthOrHeight = c.weight;
        // Set for every row, but expected to count just in the ConstantPixelSize row; the other
        // rows would fail if it leaked into their factor.
        scaler->scaleFactor = 2;
        Step();  // laid out after the late update
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4);
        auto rt = canvas->GetRectTransform();
        // The rect is in canvas units, so a 1080 x 2340 screen at factor 1.5 gives 720 x 1560.
        EXPECT_NEAR(rt->GetRect().width, c.width / c.scale, 1e-2);
        EXPECT_NEAR(rt->GetRect().height, c.height / c.scale, 1e-2);
        EXPECT_NEAR(rt->LossyScale().x, c.scale, 1e-4);
        EXPECT_NEAR(rt->Position().x, c.width / 2.0f, 1e-3);
        EXPECT_NEAR(rt->Position().y, c.height / 2.0f, 1e-3);
        // World units of an overlay canvas are screen pixels.
        auto corners = rt->WorldCorners();
        EXPECT_NEAR(corners[2].x, c.width, 1e-2);
        EXPECT_NEAR(corners[2].y, c.height, 1e-2);
    }
    // A screen without width keeps the last factor instead of spreading inf or NaN.
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    // Brings the factor to 1 first, since the last row left it at 2. The later checks for 1 then
    // show a kept value, not the scaler's own scaleFactor, which is still 2.
    Screen::SetResolution(720, 1280);
    Canvas::ForceUpdateCanvases();
    Screen::SetResolution(0, 1280);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(canvas->ScaleFactor(), 1);
    EXPECT_EQ(canvas->GetRectTransform()->GetRect().width, 0);
    // A zero reference would mean dividing by zero even on a valid screen, so here too the factor
    // has to stay.
    scaler->referenceResolution = {0, 0};
    Screen::SetResolution(720, 1280);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(canvas->ScaleFactor(), 1);
}

TEST_F(CanvasTest, RectanglesFollowTheirAnchorsWhenTheScreenChanges) {
    auto canvas = MakeCanvas("Canvas");
    auto corner = MakeRect("Corner", *canvas->GetTransform(), {1, 1}, {1, 1}, {100, 100}, {-50, -50});
    // Stretched along x with a size delta of -20, the bar is 20 narrower than the canvas: x 10 to
    // 710 on a 720 wide screen. Its height of 40 centred at y 20 spans 0 to 40.
    auto bar = MakeRect("Bar", *canvas->GetTransform(), {0, 0}, {1, 0}, {-20, 40}, {0, 20});
    auto check = [&](float w, float h) {
        Screen::SetResolution(static_cast<int>(w), static_cast<int>(h));
        Step();
        EXPECT_NEAR(corner->Position().x, w - 50, 1e-3);
        EXPECT_NEAR(corner->Position().y, h - 50, 1e-3);
        EXPECT_EQ(corner->AnchoredPosition(), glm::vec2(-50, -50));
        auto c = bar->WorldCorners();
        EXPECT_NEAR(c[0].x, 10, 1e-3);
        EXPECT_NEAR(c[2].x, w - 10, 1e-3);
        EXPECT_NEAR(c[2].y, 40, 1e-3);
    };
    check(720, 1280);
    check(1920, 1080);
    // Re-parenting keeps the world place; the anchored position follows from it.
    auto other = MakeRect("Other", *canvas->GetTransform(), {0, 0}, {0, 0}, {200, 200}, {100, 100});
    glm::vec3 before = corner->Position();
    // The screen is still 1920 x 1080, so the corner must stay at x 1870, y 1030 under its new
    // parent.
    corner->SetParent(other.Get(), true);
    EXPECT_NEAR(glm::distance(corner->Position(), before), 0, 1e-3);
}

TEST_F(CanvasTest, ACameraCanvasFillsTheViewAtItsPlaneDistance) {
    auto camObj = MakeRef<SceneObject>("Camera");
    camObj->GetTransform()->SetPosition({1, 2, -10});
    auto cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    // Half the view's height: 12.8 world units are visible vertically, and the 1080 x 1920 aspect
    // makes the half width 6.4 * 0.5625 = 3.6.
    cam->orthographicSize = 6.4f;
    auto canvas = MakeCanvas("Dialogs");
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    // Measured from the camera along its view, so the plane lies at z = -10 + 5 = -5.
    canvas->planeDistance = 5;
    auto scaler = canvas->GetSceneObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    scaler->screenMatchMode = ScreenMatchMode::Expand;
    Screen::SetResolution(1080, 1920);
    Canvas::ForceUpdateCanvases();

    auto rt = canvas->GetRectTransform();
    EXPECT_NEAR(canvas->ScaleFactor(), 1.5f, 1e-5);
    EXPECT_NEAR(rt->GetRect().height, 1280, 1e-3);
    EXPECT_EQ(canvas->EventCamera(), cam.Get());
    EXPECT_FALSE(canvas->IsOverlay());
    auto corners = rt->WorldCorners();
    // Corners run lower left, upper left, upper right, lower right, around the camera's x and y of
    // 1 and 2.
    const glm::vec3 want[] = {
        {1 - 3.6f, 2 - 6.4f, -5}, {1 - 3.6f, 2 + 6.4f, -5}, {1 + 3.6f, 2 + 6.4f, -5}, {1 + 3.6f, 2 - 6.4f, -5}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(corners[i][k], want[i][k], 1e-3) << i << "," << k;

    // Without its camera the canvas is laid out like an overlay.
    canvas->worldCamera = nullptr;
    Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(canvas->IsOverlay());
    EXPECT_EQ(canvas->EventCamera(), nullptr);
    EXPECT_NEAR(rt->Position().x, 540, 1e-3);
}

TEST_F(CanvasTest, RootCanvasesAndGroups) {
    auto outer = MakeCanvas("Outer");
    auto panel = Stretch("Panel", *outer->GetTransform());
    auto innerObj = Stretch("Inner", *panel)->GetSceneObject();
    auto inner = innerObj->AddComponent<Canvas>();
    auto leaf = Stretch("Leaf", *innerObj->GetTransform());
    EXPECT_TRUE(outer->IsRootCanvas());
    EXPECT_FALSE(inner->IsRootCanvas());
    EXPECT_EQ(inner->RootCanvas(), outer);
    // A graphic belongs to the nearest canvas above it, not to the root one.
    EXPECT_EQ(AddImage(*leaf)->GetCanvas(), inner);
    outer->SetEnabled(false);
    // A disabled canvas doesn't count as a parent, so the inner one becomes a root until the outer
    // is enabled again.
    EXPECT_TRUE(inner->IsRootCanvas());
    outer->SetEnabled(true);

    auto top = outer->GetSceneObject()->AddComponent<CanvasGroup>();
    auto mid = panel->GetSceneObject()->AddComponent<CanvasGroup>();
    auto low = leaf->GetSceneObject()->AddComponent<CanvasGroup>();
    top->alpha = 0.5f;
    mid->alpha = 0.5f;
    low->alpha = 0.8f;
    // Alphas multiply up the hierarchy: 0.5 * 0.5 * 0.8 = 0.2.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*leaf->GetSceneObject()), 0.2f);
    // The two flags are cleared on different ancestors, so each check shows that one group above
    // the leaf is enough to forbid it.
    top->blocksRaycasts = false;
    mid->interactable = false;
    EXPECT_FALSE(CanvasGroup::AllowsRaycasts(*leaf->GetSceneObject()));
    EXPECT_FALSE(CanvasGroup::AllowsInteraction(*leaf->GetSceneObject()));
    low->ignoreParentGroups = true;  // the groups above no longer count
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*leaf->GetSceneObject()), 0.8f);
    EXPECT_TRUE(CanvasGroup::AllowsRaycasts(*leaf->GetSceneObject()));
    EXPECT_TRUE(CanvasGroup::AllowsInteraction(*leaf->GetSceneObject()));
    low->SetEnabled(false);  // a disabled group does nothing, its flag included
    EXPECT_FALSE(CanvasGroup::AllowsRaycasts(*leaf->GetSceneObject()));
}

}  // namespace
}  // namespace UguiTests
