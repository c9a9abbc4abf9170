/*
 * Checks what a frame does for GUI labels, pointer input and sprite bounds. A behaviour draws
 * labels from OnGui, and the list read back afterwards holds just the last pass. Pointer button
 * changes are set between frames and show from the next step on, while position, gravity and
 * bounds can be read back without stepping.
 */
#include <gtest/gtest.h>

#include "platform/engine/Gui.h"
#include "platform/engine/Input.h"
#include "platform/media/SpriteRenderer.h"
#include "platform/rt/Time.h"
#include "tests/engine/EngineTestTypes.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::media;
using Strings = std::vector<std::string>;

namespace EngineTests {
namespace {

class Overlay : public Behaviour {
    VORN_CLASS(Overlay, Behaviour)
public:
    bool show = true;
    std::string text = "hello";

protected:
    // Journaled so the test can see that OnGui comes after the LateUpdate of other behaviours too.
    void LateUpdate() override { Journal().push_back("overlay:LateUpdate"); }
    void OnGui() override {
        Journal().push_back("overlay:OnGui");
        if (!show) return;
        GuiStyle style;
        style.normal.textColor = Color{1, 0, 0, 1};
        style.fontSize = 20;
        Gui::Label(Rect{0, 30, 150, 100}, text, style);
        Gui::Label(Rect{0, 0, 10, 10}, "plain");
    }
};

using FrameServicesTest = EngineTest;

TEST_F(FrameServicesTest, GuiLabelsAreRecordedPerFrameAfterTheLateUpdate) {
    auto obj = MakeRef<SceneObject>("Hud");
    auto overlay = obj->AddComponent<Overlay>();
    auto probe = AddProbe(*obj, "probe");
    // Drops the Awake and OnEnable entries made while the components were added.
    Journal().clear();
    Step();
    // OnGui runs once a frame after every LateUpdate, and only for started behaviours.
    EXPECT_EQ(Journal(),
              (Strings{"probe:Start", "probe:Update", "overlay:LateUpdate", "probe:LateUpdate", "overlay:OnGui"}));
    ASSERT_EQ(Gui::Labels().size(), 2u);
    const GuiLabel& label = Gui::Labels()[0];
    EXPECT_EQ(label.text, "hello");
    EXPECT_EQ(label.position, (Rect{0, 30, 150, 100}));
    EXPECT_EQ(label.textColor, (Color{1, 0, 0, 1}));
    EXPECT_EQ(label.fontSize, 20);
    EXPECT_EQ(Gui::Labels()[1].textColor, Color::Black());

    overlay->text = "again";
    Step();
    ASSERT_EQ(Gui::Labels().size(), 2u);  // the last pass only, not an accumulation
    EXPECT_EQ(Gui::Labels()[0].text, "again");
    overlay->show = false;
    Step();
    EXPECT_TRUE(Gui::Labels().empty());
    overlay->show = true;
    // show is true again, so the disabled state alone must keep OnGui from drawing; the old labels
    // go even though nobody draws.
    overlay->SetEnabled(false);
    Step();
    EXPECT_TRUE(Gui::Labels().empty());

    Gui::Label(Rect{}, "outside");  // not in the pass
    EXPECT_TRUE(Gui::Labels().empty());
    EXPECT_TRUE(Logged(LogType::Error, "only be drawn from OnGui"));
}

TEST_F(FrameServicesTest, PointerEdgesHoldForOneFrameAndGravityIsSettable) {
    // The position is readable at once, unlike the held state set below.
    Input::SetPointerPosition({10, 20});
    EXPECT_EQ(Input::PointerPosition(), glm::vec3(10, 20, 0));
    Input::SetPointerHeld(true);
    EXPECT_FALSE(Input::PointerHeld());  // taken at the start of the next frame
    Step();
    EXPECT_TRUE(Input::PointerPressedThisFrame());
    EXPECT_TRUE(Input::PointerHeld());
    // The button stays held, but the press edge lasts for the one frame that took it.
    Step();
    EXPECT_FALSE(Input::PointerPressedThisFrame());
    Input::SetPointerHeld(false);
    Step();
    EXPECT_TRUE(Input::PointerReleasedThisFrame());
    Step();
    EXPECT_FALSE(Input::PointerReleasedThisFrame());

    EXPECT_EQ(Physics::Gravity(), glm::vec3(0, -9.81f, 0));
    Physics::SetGravity({0, -20, 0});
    EXPECT_EQ(Physics::Gravity().y, -20);
}

TEST_F(FrameServicesTest, SpriteBoundsFollowTheTransform) {
    auto obj = MakeRef<SceneObject>("Back");
    auto renderer = obj->AddComponent<SpriteRenderer>();
    obj->GetTransform()->SetPosition({1, 1, 0});
    // Without a sprite the bounds are an empty box at the transform's position.
    EXPECT_EQ(renderer->WorldBounds().Size(), glm::vec3(0));
    EXPECT_EQ(renderer->WorldBounds().center, glm::vec3(1, 1, 0));

    auto texture = MakeRef<assets::Texture>("t", 256, 128, assets::Bytes{});
    renderer->sprite = MakeRef<assets::Sprite>("s", texture, assets::SpriteRectF{0, 0, 200, 100});
    obj->GetTransform()->SetLocalScale({2, 1, 1});
    // The 200 by 100 sprite rect counts, not the 256 by 128 texture. At the default 100 pixels per
    // unit and a scale of 2 on x, that gives 200 / 100 * 2 = 4 by 100 / 100 = 1.
    Bounds b = renderer->WorldBounds();
    EXPECT_NEAR(b.Size().x, 4, 1e-5);
    EXPECT_NEAR(b.Size().y, 1, 1e-5);
    EXPECT_NEAR(b.center.x, 1, 1e-5);
    obj->GetTransform()->SetLocalEulerAngles({0, 0, 90});
    // A quarter turn swaps the extents of the axis-aligned box, from 4 by 1 to 1 by 4.
    b = renderer->WorldBounds();
    EXPECT_NEAR(b.Size().x, 1, 1e-5);
    EXPECT_NEAR(b.Size().y, 4, 1e-5);
    // Half the pixels per unit doubles the size, so the long side goes from 4 to 8.
    renderer->pixelsPerUnit = 50;
    EXPECT_NEAR(renderer->WorldBounds().Size().y, 8, 1e-5);
}

}  // namespace
}  // namespace EngineTests
