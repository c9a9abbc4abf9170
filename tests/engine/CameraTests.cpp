/*
 * Checks the camera's coordinate conversions, its screen rays, the choice of the main camera and
 * the table of layer names. The camera tests fix the screen size first, because aspect and pixel
 * positions derive from it, and then compare against points worked out by hand. The layer tests
 * load names from the application file and check that refused tables and an engine reset leave the
 * built-in names in place.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/rt/Exception.h"
#include "tests/engine/EngineTestTypes.h"

using namespace vorn;
using namespace vorn::engine;

namespace EngineTests {
namespace {

// Compares by component with a tolerance of 0.001, so a failure names the axis that is off.
void ExpectNear(const glm::vec3& got, const glm::vec3& want, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " [" << i << "]";
}

class CameraTest : public EngineTest {
protected:
    Ref<Camera> MakeCamera(const std::string& name, const glm::vec3& position) {
        auto obj = MakeRef<SceneObject>(name);
        obj->GetTransform()->SetPosition(position);
        return obj->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, ConvertsBetweenWorldViewportAndScreen) {
    Screen::SetResolution(720, 1280);
    auto cam = MakeCamera("Ortho", {1, 2, -10});
    cam->orthographic = true;
    // The size is half the view height: 2 * 6.4 = 12.8, and 12.8 * 720 / 1280 = 7.2 for the width.
    cam->orthographicSize = 6.4f;  // the view is 7.2 x 12.8 world units
    auto turned = MakeCamera("Turned", {0, 0, 0});
    turned->orthographic = true;
    turned->orthographicSize = 6.4f;
    turned->GetTransform()->SetLocalEulerAngles({0, 90, 0});  // looks along +x
    auto persp = MakeCamera("Persp", {0, 0, 0});
    persp->fieldOfView = 90;  // half the view height equals the distance

    struct Case {
        Camera* cam;
        glm::vec3 world, viewport, screen;
    };
    // Each row is checked in both directions. The third component is the depth along the view
    // direction, not world z. Second row: the camera is at (1, 2, -10), so x = 1 + 3.6 is the
    // right edge, y = 2 - 6.4 the bottom and z = 5 lies 15 ahead. For the turned camera, right is
    // -z. For the perspective one at distance 10, the half height is 10 and the half width 10 *
    // 0.5625 = 5.625.
    const Case cases[] = {
        {cam.Get(), {1, 2, 0}, {0.5f, 0.5f, 10}, {360, 640, 10}},
        {cam.Get(), {4.6f, -4.4f, 5}, {1, 0, 15}, {720, 0, 15}},
        {cam.Get(), {-2.6f, 8.4f, -10}, {0, 1, 0}, {0, 1280, 0}},
        {turned.Get(), {5, 0, 0}, {0.5f, 0.5f, 5}, {360, 640, 5}},
        {turned.Get(), {5, 6.4f, -3.6f}, {1, 1, 5}, {720, 1280, 5}},
        {persp.Get(), {0, 10, 10}, {0.5f, 1, 10}, {360, 1280, 10}},
        {persp.Get(), {-5.625f, -10, 10}, {0, 0, 10}, {0, 0, 10}},
    };
    for (const auto& c : cases) {
        ExpectNear(c.cam->WorldToViewportPoint(c.world), c.viewport, "world to viewport");
        ExpectNear(c.cam->WorldToScreenPoint(c.world), c.screen, "world to screen");
        ExpectNear(c.cam->ScreenToWorldPoint(c.screen), c.world, "screen to world");
        ExpectNear(c.cam->ViewportToWorldPoint(c.viewport), c.world, "viewport to world");
    }

    // A camera drawing to the right half of the screen.
    cam->rect = Rect{0.5f, 0, 0.5f, 1};
    // Aspect follows the camera's own pixel area, which is 360 wide here, not the full screen.
    EXPECT_FLOAT_EQ(cam->Aspect(), 360.0f / 1280.0f);
    // The centre of the right half is 360 + 360 / 2 = 540.
    ExpectNear(cam->WorldToScreenPoint({1, 2, 0}), {540, 640, 10}, "half screen");
    cam->SetAspect(2);
    EXPECT_FLOAT_EQ(cam->Aspect(), 2);
    // Drops the fixed value of 2, so that the aspect depends on the screen again for the next
    // check.
    cam->ResetAspect();
    Screen::SetResolution(0, 0);  // a screen without area gives no aspect and no NaN
    EXPECT_EQ(cam->Aspect(), 0);
    glm::vec3 p = cam->WorldToScreenPoint({3, 3, 3});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(CameraTest, ScreenPointRaysStartOnTheNearPlane) {
    Screen::SetResolution(720, 1280);
    auto ortho = MakeCamera("Ortho", {0, 0, -10});
    ortho->orthographic = true;
    ortho->orthographicSize = 6.4f;
    Ray r = ortho->ScreenPointToRay({720, 1280, 0});
    // The top right corner of the screen lies half a view, 3.6 and 6.4 units, from the camera's
    // axis.
    ExpectNear(r.origin, {3.6f, 6.4f, -10 + ortho->nearClipPlane}, "ortho origin");
    ExpectNear(r.direction, {0, 0, 1}, "ortho direction");

    auto persp = MakeCamera("Persp", {0, 0, 0});
    persp->fieldOfView = 90;
    r = persp->ScreenPointToRay({360, 1280, 0});
    ExpectNear(r.direction, glm::normalize(glm::vec3(0, 1, 1)), "perspective direction");
    // At 90 degrees the top edge rises one unit per unit of depth, so y equals z on the near
    // plane.
    ExpectNear(r.origin, {0, persp->nearClipPlane, persp->nearClipPlane}, "perspective origin");
    // The ray starts at the near plane, not at the camera; reaching z = 10 takes the remaining
    // depth times the root of 2, as the direction has unit length.
    ExpectNear(r.GetPoint(std::sqrt(2.0f) * (10 - persp->nearClipPlane)), {0, 10, 10}, "through the point");
}

TEST_F(CameraTest, TheMainCameraIsTheFirstEnabledOneTaggedForIt) {
    EXPECT_FALSE(Camera::Main());
    auto plain = MakeCamera("Plain", {});
    EXPECT_FALSE(Camera::Main());  // untagged
    auto first = MakeCamera("First", {});
    auto second = MakeCamera("Second", {});
    first->GetSceneObject()->SetTag(Camera::kMainCameraTag);
    second->GetSceneObject()->SetTag(Camera::kMainCameraTag);
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    // An inactive owner rules a camera out just as disabling the component does. With both tagged
    // cameras out, the untagged one does not step in.
    second->GetSceneObject()->SetActive(false);
    EXPECT_FALSE(Camera::Main());
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), first);
    Object::DestroyImmediate(first->GetSceneObject());
    EXPECT_FALSE(Camera::Main());
    // Only the plain camera is left: the second one still exists, but its inactive object keeps it
    // off the list.
    EXPECT_EQ(Camera::AllCameras().size(), 1u);
}

class LayerTest : public EngineTest {
protected:
    void PrepareApp() override { WriteAppFile("app.json", R"({ "layers": { "Unit": 8, "Dialog": 10 } })"); }
};

TEST_F(LayerTest, BuiltInNamesAndThoseOfTheApplicationFile) {
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
    EXPECT_EQ(Layers::NameToLayer("Dialog"), 10);
    EXPECT_EQ(Layers::NameToLayer("Nope"), -1);
    EXPECT_EQ(Layers::LayerToName(8), "Unit");
    EXPECT_EQ(Layers::LayerToName(9), "");
    EXPECT_EQ(Layers::LayerToName(32), "");
    // The unknown name adds no bit; its index of -1 must not reach the shift.
    EXPECT_EQ(Layers::GetMask({"UI", "Dialog", "Nope"}), (1 << 5) | (1 << 10));

    // Every bad entry is refused with the file named; the table keeps what it had.
    const char* bad[] = {R"({"Default": 3})", R"({"X": 32})", R"({"X": -1})", R"({"X": "eight"})",
                         R"({"UI2": 5})",     R"({"": 7})",   R"([8])"};
    // The entries cover a built-in name moved to another index, indices outside 0 to 31, an index
    // that is not a number, an index already taken by UI, an empty name and a table that is not an
    // object. All of them parse as JSON, so the exception comes from reading the table.
    for (const char* table : bad)
        EXPECT_THROW(Layers::ReadTable(nlohmann::json::parse(table), "app.json"), FormatException) << table;
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
    EXPECT_EQ(Layers::LayerToName(3), "");

    auto obj = MakeRef<SceneObject>("O");
    obj->SetLayer(Layers::NameToLayer("Dialog"));
    EXPECT_THROW(obj->SetLayer(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(obj->SetLayer(32), ArgumentOutOfRangeException);
    // The refused calls leave the layer set before them.
    EXPECT_EQ(obj->Layer(), 10);

    // A reset drops the names read from the application file and keeps the built-in ones.
    Engine::Reset();
    EXPECT_EQ(Layers::NameToLayer("Dialog"), -1);
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
}

}  // namespace
}  // namespace EngineTests
