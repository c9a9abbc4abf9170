#include <gtest/gtest.h>

#include "platform/engine/SceneManager.h"
#include "platform/rt/Module.h"
#include "platform/rt/Time.h"
#include "platform/ugui/ScrollRect.h"
#include "tests/ugui/UiFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::ugui;
using Strings = std::vector<std::string>;

namespace UguiTests {

// Receives the drag events next to a scroll rect, as a pager would.
class DragWatcher : public Behaviour, public IBeginDragHandler, public IEndDragHandler {
    VORN_CLASS(DragWatcher, Behaviour)
public:
    Strings seen;
    int notes = 0;
    void Note() { ++notes; }
    void OnBeginDrag(PointerEvent& e) override { seen.push_back("begin@" + std::to_string(int(e.position.y))); }
    void OnEndDrag(PointerEvent& e) override { seen.push_back("end@" + std::to_string(int(e.position.y))); }
};

}  // namespace UguiTests

VORN_MODULE("Tests.Ugui");
VORN_TYPE(UguiTests::DragWatcher).Method("Note", &UguiTests::DragWatcher::Note);

namespace UguiTests {
namespace {

// A 400 x 400 viewport at the screen centre (y 440..840) over a 400 x 1600 content
// pinned to the top, holding a button; the scene wires the scroll rect by reference.
constexpr const char* kListScene = R"({ "objects": [
  { "name": "EventSystem", "components": [ { "type": "vorn.ugui.UIEventSystem" } ] },
  { "name": "Canvas", "rectTransform": {},
    "components": [ { "type": "vorn.ugui.Canvas" }, { "type": "vorn.ugui.GraphicRaycaster" } ],
    "children": [
      { "name": "List", "rectTransform": { "sizeDelta": [400, 400] },
        "components": [ { "type": "vorn.ugui.Image" },
                        { "type": "vorn.ugui.ScrollRect", "fields": {
                            "content": { "$ref": "Canvas/List/Content" }, "horizontal": false,
                            "movementType": "Clamped", "inertia": false } },
                        { "type": "UguiTests.DragWatcher" } ],
        "children": [
          { "name": "Content", "rectTransform": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                                  "sizeDelta": [0, 1600] },
            "children": [
              { "name": "Item", "rectTransform": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                                   "sizeDelta": [0, 100] },
                "components": [ { "type": "vorn.ugui.Image" }, { "type": "vorn.ugui.Button", "fields": {
                    "onClick": [ { "target": { "$ref": "Canvas/List", "type": "UguiTests.DragWatcher" },
                                   "method": "Note" } ] } } ] } ] } ] } ] }
] })";

class InteractionTest : public UiTest {
protected:
    void PrepareApp() override {
        WriteAppFile("app.json", R"({ "scenes": ["List"] })");
        WriteAppFile("Scenes/List.scene.json", kListScene);
    }
    void SetUp() override {
        UiTest::SetUp();
        SceneManager::LoadScene("List");
        list = SceneObject::Find("Canvas/List")->GetComponent<ScrollRect>();
        watcher = list->GetComponent<DragWatcher>();
        button = SceneObject::Find("Canvas/List/Content/Item")->GetComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
        Step();
    }
    float ContentY() const { return list->content->AnchoredPosition().y; }

    Ref<ScrollRect> list;
    Ref<DragWatcher> watcher;
    Ref<Button> button;
    int clicks = 0;
};

TEST_F(InteractionTest, ClicksNeedPressAndReleaseOnTheSameInteractableButton) {
    ASSERT_EQ(list->content, SceneObject::Find("Canvas/List/Content")->GetTransform());
    const glm::vec2 item{360, 800};  // the first item spans y 740..840
    Click(item);
    EXPECT_EQ(clicks, 1);
    PointerDown(item);
    PointerUp({360, 700});  // released off the button
    PointerDown({360, 700});
    PointerUp(item);  // pressed elsewhere
    EXPECT_EQ(clicks, 1);

    button->interactable = false;
    Click(item);
    button->interactable = true;
    list->GetSceneObject()->AddComponent<CanvasGroup>()->interactable = false;
    Click(item);
    EXPECT_EQ(clicks, 1);
    Object::DestroyImmediate(list->GetComponent<CanvasGroup>());
    button->Press();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(watcher->notes, 2);        // the scene's persistent call ran with every click
    EXPECT_TRUE(watcher->seen.empty());  // no drag happened
}

TEST_F(InteractionTest, DraggingScrollsTheContentAndTakesTheClickAway) {
    EXPECT_FLOAT_EQ(list->VerticalNormalizedPosition(), 1);  // at the top
    PointerDown({360, 800});
    PointerMove({360, 805});  // within the drag threshold: still a click
    PointerMove({360, 900});
    PointerMove({360, 1000});
    // The drag starts where it passed the threshold.
    EXPECT_NEAR(ContentY(), 100, 1e-3);
    PointerUp({360, 1000});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(watcher->seen, (Strings{"begin@900", "end@1000"}));
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 1 - 100.0f / 1200, 1e-4);

    // Clamped: a drag past the bottom stops at the end.
    PointerDown({360, 500});
    PointerMove({360, 1200});
    PointerMove({360, 2600});
    PointerUp({360, 2600});
    EXPECT_NEAR(ContentY(), 1200, 1e-3);
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 0, 1e-4);
}

TEST_F(InteractionTest, NormalisedPositionsAndValueChanges) {
    std::vector<glm::vec2> reported;
    list->onValueChanged.AddListener([&](glm::vec2 v) { reported.push_back(v); });
    list->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(ContentY(), 1200, 1e-3);
    list->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(ContentY(), 900, 1e-3);
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 0.25f, 1e-5);
    list->SetVerticalNormalizedPosition(std::nanf(""));  // ignored
    EXPECT_NEAR(ContentY(), 900, 1e-3);
    Step();
    ASSERT_EQ(reported.size(), 1u);  // once, in the late update after the move
    EXPECT_NEAR(reported[0].y, 0.25f, 1e-5);
    Step(3);
    EXPECT_EQ(reported.size(), 1u);

    // A content that fits the view: nothing to scroll.
    list->content->SetSizeDelta({0, 300});
    EXPECT_EQ(list->VerticalNormalizedPosition(), 0);
    list->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(list->VerticalNormalizedPosition(), 0);
}

TEST_F(InteractionTest, ReleasedContentGlidesAndSpringsBackOnUnscaledTime) {
    list->movementType = MovementType::Elastic;
    list->inertia = true;
    Time::SetTimeScale(0);  // the scroll rect runs on unscaled time
    PointerDown({360, 500});
    for (int y = 520; y <= 700; y += 20) PointerMove({360, float(y)});
    PointerUp({360, 700});
    float released = ContentY();
    EXPECT_GT(list->Velocity().y, 100);
    Step(10);
    EXPECT_GT(ContentY(), released);  // keeps going
    Step(600);
    EXPECT_EQ(list->Velocity(), glm::vec2(0));

    // Pulled past the top, it springs back to the edge.
    list->SetVerticalNormalizedPosition(1);
    PointerDown({360, 800});
    PointerMove({360, 700});
    PointerMove({360, 400});
    EXPECT_LT(ContentY(), 0);
    EXPECT_GT(ContentY(), -300);  // the pull is damped
    PointerUp({360, 400});
    Step(120);
    EXPECT_NEAR(ContentY(), 0, 0.5);
}

}  // namespace
}  // namespace UguiTests
