// Dialogs: the manager's camera and canvas, showing from the resource index's templates, the open check and the
// closing wait against real animator states in game time, and what happens to pooled dialogs game code touches.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Console.h"
#include "platform/rt/Time.h"
#include "platform/ugui/UIEventSystem.h"
#include "services/AdaptationBase.h"
#include "services/PopupManager.h"
#include "tests/services/ServicesTestSupport.h"

namespace VornServicesTests {

// Notes each hook in the journal as "<object name>:<hook>".
class JournalDialog : public VornGame::Core::PopupBase {
    VORN_CLASS(JournalDialog, VornGame::Core::PopupBase)
public:
    using PopupBase::Close;
    // Counts finished openings over the object's whole life. A pooled dialog is shown again as the
    // same object, so a second opening gives 2, not 1.
    int Opened() const { return opened_; }
    vorn::Ref<vorn::engine::Animator> Anim() const { return animator; }

protected:
    void AwakeProc() override { Mark("Awake"); }
    void StartProc() override { Mark("Start"); }
    void OnEnableProc() override { Mark("Enable"); }
    void OnDisableProc() override { Mark("Disable"); }
    void OnPopAnimEnd() override {
        ++opened_;
        Mark("Opened");
    }
    void OnClose() override {
        Mark("Closed");
        PopupBase::OnClose();
    }

private:
    // Uses the object's name at the moment of the hook. While Show is still making the dialog the
    // name ends in "(Clone)", so the journal also tells hooks that ran during creation from those
    // that ran later.
    void Mark(const char* hook) { Note(GetSceneObject()->Name() + ":" + hook); }
    int opened_ = 0;
};

class AnimatedDialog : public JournalDialog {
    VORN_CLASS(AnimatedDialog, JournalDialog)
};
class PlainDialog : public JournalDialog {
    VORN_CLASS(PlainDialog, JournalDialog)
};
// Its controller has the states but no "IsOpen" parameter, so a close cannot be started through
// the animator.
class NoParameterDialog : public JournalDialog {
    VORN_CLASS(NoParameterDialog, JournalDialog)
};
// Its template lists the animator after the dialog component.
class AnimatorLastDialog : public JournalDialog {
    VORN_CLASS(AnimatorLastDialog, JournalDialog)
};

// No template carries it.
class MissingDialog : public JournalDialog {
    VORN_CLASS(MissingDialog, JournalDialog)
};

namespace Other {
// Shares its short name with the dialog above.
class AnimatedDialog : public VornGame::Core::PopupBase {
    VORN_CLASS(AnimatedDialog, VornGame::Core::PopupBase)
};
}  // namespace Other

VORN_TYPE(JournalDialog);
VORN_TYPE(AnimatedDialog);
// Registered like the others, so showing it fails for want of a template and not because the type
// is unknown.
VORN_TYPE(MissingDialog);
VORN_TYPE(PlainDialog);
VORN_TYPE(NoParameterDialog);
VORN_TYPE(AnimatorLastDialog);
VORN_TYPE(Other::AnimatedDialog);

namespace {

using namespace VornGame::Core;
using vorn::MakeRef;
using vorn::Ref;
using vorn::engine::Animator;
using vorn::engine::LogType;
using vorn::engine::Object;
using vorn::engine::RectTransform;
using vorn::engine::SceneObject;
using vorn::engine::Time;
using Strings = std::vector<std::string>;

// 1/16 s frames: a 0.5 s "Open" is 8 frames of game time at time scale 1, a 0.25 s "Close" 4.
constexpr float kDt = 1.0f / 16;

// Builds the JSON of one dialog template. An empty controller leaves the animator out entirely,
// and animatorFirst decides which of the two components wakes first.
std::string DialogTemplate(const std::string& type, const std::string& controller, bool animatorFirst = true) {
    std::string animator, dialog = R"({"type": "VornServicesTests.)" + type + R"("})";
    if (!controller.empty())
        animator = R"({"type": "vorn.engine.Animator", "fields": {"controller": ")" + controller + R"("}})";
    std::string components = animator.empty() ? dialog
                             : animatorFirst  ? animator + ", " + dialog
                                              : dialog + ", " + animator;
    // The offset and size are deliberately not those of a dialog filling its parent, so a test can
    // see that they were changed to zero on the first frame.
    return R"({"layer": 10, "rectTransform": {"anchoredPosition": [30, 40], "sizeDelta": [300, 200]},
               "components": [)" +
           components + "]}";
}

class DialogTest : public vorn::test::EngineFixture {
protected:
    void PrepareApp() override {
        // Reopening leads back from "Close" to "Open": a wait that only looked for the end of "Close" never ended.
        WriteAppFile("Resources/UI/Popup.asset.json", R"({"type": "vorn.engine.AnimatorController", "fields": {
            "parameters": [{"name": "IsOpen", "default": true}],
            "layers": [{"name": "Base", "defaultState": "Open",
                "states": [{"name": "Open", "length": 0.5}, {"name": "Close", "length": 0.25}],
                "transitions": [
                    {"from": "Open", "to": "Close", "conditions": [{"parameter": "IsOpen", "value": false}]},
                    {"from": "Close", "to": "Open", "conditions": [{"parameter": "IsOpen", "value": true}]}]}]}})");
        // Without parameters and transitions this controller stays in "Open" whatever the dialog
        // does.
        WriteAppFile("Resources/UI/NoParameter.asset.json", R"({"type": "vorn.engine.AnimatorController", "fields": {
            "layers": [{"states": [{"name": "Open", "length": 0.5}, {"name": "Close", "length": 0.25}]}]}})");
        WriteAppFile("Resources/Dialogs/AnimatedDialog.template.json", DialogTemplate("AnimatedDialog", "UI/Popup"));
        WriteAppFile("Resources/Dialogs/AnimatorLastDialog.template.json",
                     DialogTemplate("AnimatorLastDialog", "UI/Popup", false));
        WriteAppFile("Resources/Dialogs/PlainDialog.template.json", DialogTemplate("PlainDialog", ""));
        WriteAppFile("Resources/Dialogs/NoParameterDialog.template.json",
                     DialogTemplate("NoParameterDialog", "UI/NoParameter"));
        // The index the manager looks templates up in. It lists four dialogs; MissingDialog is
        // absent on purpose.
        WriteAppFile("Resources/ResManager.asset.json", R"({"type": "VornGame.Core.ResManager", "fields": {
            "resFolders": [], "resDic": {"dic": [{"key": "SceneObject", "values": [
                {"resource": "Dialogs/AnimatedDialog"}, {"resource": "Dialogs/PlainDialog"},
                {"resource": "Dialogs/NoParameterDialog"}, {"resource": "Dialogs/AnimatorLastDialog"}]}]}}})");
    }
    void SetUp() override {
        Journal().clear();
        EngineFixture::SetUp();
        shown.clear();
        // Records the object's name and the pool size when the event is raised.
        // "AnimatedDialog(Clone)/pooled 0" therefore means that it came before the renaming and
        // before the dialog entered the pool.
        PopupBase::onDialogShow.Add([this](PopupBase& d) {
            shown.push_back(d.GetSceneObject()->Name() + "/pooled " +
                            std::to_string(PopupManager::Instance()->Dialogs().size()));
        });
    }
    static PopupManager& Manager() { return *PopupManager::Instance(); }
    // Steps until the journal holds `entry`; the frames it took, -1 when it never came.
    int FramesUntil(const std::string& entry, int max = 100) {
        // The journal is searched before each step, so an entry that is already there gives 0. Old
        // entries count too, which is why tests clear the journal before timing a second opening.
        for (int i = 0; i < max; ++i) {
            for (auto& e : Journal())
                if (e == entry) return i;
            Step(1, kDt);
        }
        return -1;
    }
    static int Count(const std::string& entry) {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (auto& e : Journal()) n += e == entry;
        return n;
    }

    Strings shown;
};

TEST_F(DialogTest, TheManagerBuildsItsCameraAndCanvas) {
    PopupManager& m = Manager();
    ASSERT_TRUE(m.uiCamera);
    ASSERT_TRUE(m.dialogCanvas);
    const auto& cam = *m.uiCamera;
    EXPECT_EQ(cam.GetSceneObject()->Name(), "Camera");
    EXPECT_EQ(cam.GetTransform()->Parent(), m.GetTransform());
    EXPECT_EQ(cam.clearFlags, vorn::engine::CameraClearFlags::Depth);
    EXPECT_TRUE(cam.orthographic);
    EXPECT_EQ(cam.depth, 10);
    EXPECT_EQ(cam.farClipPlane, 10);
    // 1024 is 1 << 10, so the camera draws layer 10 alone, the layer the canvas is expected on.
    EXPECT_EQ(cam.cullingMask, 1024);
    EXPECT_TRUE(cam.GetSceneObject()->GetComponent<AdaptationCamera2D>());
    EXPECT_NEAR(cam.orthographicSize, 6.4f, 1e-4) << "fitted at once on a screen of the design's shape";

    const auto& canvas = *m.dialogCanvas;
    EXPECT_EQ(canvas.GetSceneObject()->Name(), "Canvas");
    EXPECT_EQ(canvas.GetTransform()->Parent(), m.GetTransform());
    EXPECT_EQ(canvas.GetSceneObject()->Layer(), 10);
    EXPECT_EQ(canvas.renderMode, vorn::ugui::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas.worldCamera, m.uiCamera);
    // The canvas plane at distance 5 lies within the camera's far plane at 10; beyond it the
    // dialogs would not be drawn.
    EXPECT_EQ(canvas.planeDistance, 5);
    EXPECT_EQ(canvas.sortingOrder, 6);
    auto scaler = canvas.GetSceneObject()->GetComponent<vorn::ugui::CanvasScaler>();
    ASSERT_TRUE(scaler);
    EXPECT_EQ(scaler->uiScaleMode, vorn::ugui::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution, glm::vec2(720, 1280));
    EXPECT_EQ(scaler->screenMatchMode, vorn::ugui::ScreenMatchMode::Expand);
    EXPECT_TRUE(canvas.GetSceneObject()->GetComponent<vorn::ugui::GraphicRaycaster>());
    // The manager has to outlive scene changes, as the camera, the canvas and the dialogs beneath
    // it go with it.
    EXPECT_TRUE(m.GetSceneObject()->SurvivesSceneChanges());
    EXPECT_FALSE(m.IsShowing()) << "no dialog yet";
}

TEST_F(DialogTest, AnAnimatedDialogOpensAndClosesWithItsStatesInGameTime) {
    // At half speed a 1/16 s frame advances the game by 1/32 s, so a 0.5 s state takes 16 frames.
    // A wait measured in real time would end after about half as many.
    Time::SetTimeScale(0.5f);
    Ref<AnimatedDialog> d = Manager().Show<AnimatedDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(shown, Strings{"AnimatedDialog(Clone)/pooled 0"}) << "raised while it is made, before Show named it";
    EXPECT_EQ(d->GetSceneObject()->Name(), "AnimatedDialog");
    EXPECT_EQ(d->GetTransform()->Parent(), Manager().dialogCanvas->GetTransform());
    // Awake and Enable run inside Show, while Start waits for the first frame and so already
    // carries the final name.
    EXPECT_EQ(Journal(), (Strings{"AnimatedDialog(Clone):Awake", "AnimatedDialog(Clone):Enable"}));
    EXPECT_TRUE(Manager().IsShowing());

    // Half speed: "Open" plays in 16 frames, and the check reads it the frame after.
    EXPECT_EQ(FramesUntil("AnimatedDialog:Opened"), 17);
    auto rect = vorn::RefCast<RectTransform>(d->GetTransform());
    EXPECT_EQ(rect->AnchorMin(), glm::vec2(0, 0));
    EXPECT_EQ(rect->AnchorMax(), glm::vec2(1, 1));
    EXPECT_EQ(rect->SizeDelta(), glm::vec2(0, 0));
    EXPECT_EQ(rect->AnchoredPosition(), glm::vec2(0, 0)) << "filled its parent on its first frame";
    EXPECT_EQ(Journal()[2], "AnimatedDialog:Start");

    // Frozen game time holds the closing state where it is.
    Time::SetTimeScale(0);
    int listened = 0;
    d->SetCloseListener([&] { ++listened; });
    d->ClickClose();
    d->ClickClose();  // "IsOpen" is false already: nothing
    EXPECT_TRUE(d->IsClosing());
    // 50 frames would be far more than the 4 that "Close" needs, but none of them adds game time,
    // so the dialog must remain active in that state.
    Step(50, kDt);
    EXPECT_TRUE(d->GetSceneObject()->ActiveSelf());
    EXPECT_TRUE(d->Anim()->GetCurrentAnimatorStateInfo(0).IsName("Close"));
    Time::SetTimeScale(1);
    EXPECT_EQ(FramesUntil("AnimatedDialog:Closed"), 5) << "4 frames of \"Close\", read the frame after";
    EXPECT_FALSE(d->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(listened, 1);
    EXPECT_FALSE(Manager().IsShowing());

    // Shown again: the same dialog, its animator back in "Open" with "IsOpen" true, the check started again.
    Journal().clear();
    EXPECT_EQ(Manager().Show<AnimatedDialog>(), d);
    // This time the event carries the plain name and a pool of 1, since the existing dialog is
    // enabled again and nothing is created.
    EXPECT_EQ(shown.back(), "AnimatedDialog/pooled 1");
    EXPECT_TRUE(d->Anim()->GetBool("IsOpen"));
    // 8 frames of "Open" at full speed and one more for the check to read the result.
    EXPECT_EQ(FramesUntil("AnimatedDialog:Opened"), 9);
    EXPECT_EQ(d->Opened(), 2);
}

// Components wake in their listed order: whichever comes first, the opening ends once "Open" has played, on the
// first Show and on a Show after HideAllDialog caught the animator past the end of "Open".
TEST_F(DialogTest, TheOpeningEndsAfterOpenPlayedWhateverOrderTheTemplateListsItsComponents) {
    struct Case {
        const char* name;
        // Show takes the dialog class as a template argument, so each case wraps its call in a
        // function with a common return type.
        std::function<Ref<JournalDialog>()> show;
    };
    const Case cases[] = {
        {"AnimatedDialog", [] { return Ref<JournalDialog>(Manager().Show<AnimatedDialog>()); }},
        {"AnimatorLastDialog", [] { return Ref<JournalDialog>(Manager().Show<AnimatorLastDialog>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        const std::string opened = std::string(c.name) + ":Opened";
        Ref<JournalDialog> d = c.show();
        ASSERT_TRUE(d);
        // The name still ends in "(Clone)" during creation, so a premature end of the opening
        // would be noted under that name.
        EXPECT_EQ(Count(std::string(c.name) + "(Clone):Opened"), 0) << "not while it is made";
        EXPECT_EQ(FramesUntil(opened), 9) << "first Show";
        // The 4 extra frames leave the animator beyond the end of "Open" when the dialog is
        // hidden. If the next opening read that old state, it would count as finished at once.
        Step(4, kDt);  // "Open" is past its end now
        Manager().HideAllDialog();
        Journal().clear();
        EXPECT_EQ(c.show(), d);
        EXPECT_EQ(Count(opened), 0) << "not before the animator restarted";
        EXPECT_EQ(FramesUntil(opened), 9) << "Show after HideAllDialog";
        EXPECT_EQ(d->Opened(), 2);
        // Hides this dialog so that the next case starts with none showing.
        Manager().HideAllDialog();
    }
}

TEST_F(DialogTest, ADialogWithoutAnimatorOpensAndClosesAtOnce) {
    EXPECT_FALSE(Manager().IsShowing());
    Ref<PlainDialog> d = Manager().Show<PlainDialog>();
    ASSERT_TRUE(d);
    // With no animation to wait for, the opening ends during Awake, even before the dialog is
    // enabled.
    EXPECT_EQ(Journal(),
              (Strings{"PlainDialog(Clone):Awake", "PlainDialog(Clone):Opened", "PlainDialog(Clone):Enable"}));
    int listened = 0;
    d->SetCloseListener([&] { ++listened; });
    d->ClickClose();
    EXPECT_FALSE(d->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(listened, 1) << "in the same call";
    // The last entry is "Closed" and not "Disable", so the object had already been deactivated
    // when OnClose ran.
    EXPECT_EQ(Journal().back(), "PlainDialog:Closed");
}

TEST_F(DialogTest, ShowBringsToFrontAndCloseAndHideReachOnlyWhatTheyShould) {
    Ref<PlainDialog> plain = Manager().Show<PlainDialog>();
    Ref<AnimatedDialog> animated = Manager().Show<AnimatedDialog>();
    ASSERT_TRUE(plain && animated);
    // Index 1 is the last of the two siblings, and later siblings are drawn on top.
    EXPECT_EQ(animated->GetTransform()->GetSiblingIndex(), 1);
    const std::size_t raised = shown.size();
    EXPECT_EQ(Manager().Show<PlainDialog>(), plain);
    EXPECT_EQ(plain->GetTransform()->GetSiblingIndex(), 1) << "an active dialog is only brought to the front";
    // The event is tied to enabling, so bringing an active dialog to the front does not raise it
    // again.
    EXPECT_EQ(shown.size(), raised) << "no second enable";
    Step(1, kDt);

    int plainClosed = 0, animatedClosed = 0;
    plain->SetCloseListener([&] { ++plainClosed; });
    animated->SetCloseListener([&] { ++animatedClosed; });
    Manager().CloseDialog("plaindialog");  // names compare exactly
    Manager().CloseDialog("PlainDialog");
    EXPECT_EQ(plainClosed, 1);
    Manager().CloseDialog("PlainDialog");  // hidden now: skipped
    EXPECT_EQ(plainClosed, 1);
    EXPECT_TRUE(Manager().IsShowing());

    Journal().clear();
    Manager().HideAllDialog();
    EXPECT_FALSE(Manager().IsShowing());
    EXPECT_EQ(animatedClosed, 0) << "hiding never closes";
    // The plain dialog was closed earlier, so only the animated one is left to disable. No
    // "Closed" entry appears, which matches the listener that was not called.
    EXPECT_EQ(Journal(), Strings{"AnimatedDialog:Disable"});
}

TEST_F(DialogTest, ReopeningDuringTheClosingWaitKeepsTheDialogAndEndsTheWait) {
    Ref<AnimatedDialog> d = Manager().Show<AnimatedDialog>();
    ASSERT_EQ(FramesUntil("AnimatedDialog:Opened"), 9);
    d->ClickClose();
    // Two frames are inside the 4 that "Close" lasts, so the reopening below comes while the wait
    // is still running.
    Step(2, kDt);
    ASSERT_TRUE(d->Anim()->GetCurrentAnimatorStateInfo(0).IsName("Close"));
    // Sets the parameter directly, without Show, as game code holding the animator could. The
    // closing wait has to notice this by itself.
    d->Anim()->SetBool("IsOpen", true);
    Step(1, kDt);
    EXPECT_FALSE(d->IsClosing()) << "the wait ended";
    // 20 frames are well past the length of "Close", so a wait still running would have closed the
    // dialog by now.
    Step(20, kDt);
    EXPECT_TRUE(d->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(Count("AnimatedDialog:Closed"), 0);
    EXPECT_TRUE(d->Anim()->GetCurrentAnimatorStateInfo(0).IsName("Open"));

    // Closing again, and reopening and closing within one frame: one wait, one close.
    d->ClickClose();
    // "IsOpen" goes false, true and false again before a frame runs, so the animator sees only the
    // last value. The second close must not start another wait beside the first.
    d->Anim()->SetBool("IsOpen", true);
    d->ClickClose();
    EXPECT_EQ(FramesUntil("AnimatedDialog:Closed"), 6) << "one frame to leave \"Open\", then as before";
    // The extra frames give a second wait, if there were one, time to add another "Closed" entry.
    Step(10, kDt);
    EXPECT_EQ(Count("AnimatedDialog:Closed"), 1);
    EXPECT_FALSE(d->GetSceneObject()->ActiveSelf());
}

TEST_F(DialogTest, PooledDialogsGameCodeBrokeAreHandledSoundly) {
    // Destroyed: dropped from the pool and made again by the next Show.
    Ref<PlainDialog> first = Manager().Show<PlainDialog>();
    Object::DestroyImmediate(first->GetSceneObject());
    EXPECT_FALSE(Manager().IsShowing());
    // Hiding and closing both go through the pool, which until now has held the destroyed dialog,
    // and neither may act on it.
    Manager().HideAllDialog();
    Manager().CloseDialog("PlainDialog");
    Ref<PlainDialog> second = Manager().Show<PlainDialog>();
    ASSERT_TRUE(second);
    // The first reference still keeps the old object's memory, so the new dialog cannot have the
    // same address and the comparison is meaningful.
    EXPECT_NE(second.Get(), first.Get());
    // A pool of 1 shows that the destroyed dialog was removed and not left beside its replacement.
    EXPECT_EQ(Manager().Dialogs().size(), 1u);

    // Another class of the same short name: not shown, not returned.
    Ref<AnimatedDialog> animated = Manager().Show<AnimatedDialog>();
    // Hidden first, so that showing the pooled dialog for the wrong class would be seen as a
    // change in its active state.
    Manager().HideAllDialog();
    EXPECT_FALSE(Manager().Show<Other::AnimatedDialog>());
    EXPECT_FALSE(animated->GetSceneObject()->ActiveSelf());

    // An animator without "IsOpen": Close warns and does nothing; hiding still works.
    Ref<NoParameterDialog> stuck = Manager().Show<NoParameterDialog>();
    ASSERT_TRUE(stuck);
    // Without the parameter the closing state can never be reached. The dialog therefore stays
    // open with a warning instead of waiting for ever.
    stuck->ClickClose();
    EXPECT_TRUE(Logged(LogType::Warning,
                       "The dialog 'NoParameterDialog' has an animator without the bool parameter \"IsOpen\""));
    EXPECT_TRUE(stuck->GetSceneObject()->ActiveSelf());
    Manager().HideAllDialog();
    EXPECT_FALSE(stuck->GetSceneObject()->ActiveSelf());

    // No template: none, nothing pooled.
    const std::size_t pooled = Manager().Dialogs().size();
    EXPECT_FALSE(Manager().Show<MissingDialog>());
    EXPECT_EQ(Manager().Dialogs().size(), pooled);
}

TEST_F(DialogTest, AWorldPointMapsOntoARectanglePlaneOrToTheOrigin) {
    PopupManager& m = Manager();
    // The second argument gives the object a RectTransform, which the cast below relies on.
    auto panel = MakeRef<SceneObject>("Panel", true);
    auto rect = vorn::RefCast<RectTransform>(panel->GetTransform());
    rect->SetPosition({0, 0, 5});
    // Starts at 9, a value neither case should produce, so the checks show that the call really
    // wrote its result.
    glm::vec3 out{9.0f};
    // The point (1, 2, 0) is carried along the camera's straight view direction to the plane at z
    // = 5. x and y stay as they are, giving (1, 2, 5).
    m.WorldPointToWorldPointInRectangle({1, 2, 0}, *rect, out);
    EXPECT_NEAR(out.x, 1, 1e-4);
    EXPECT_NEAR(out.y, 2, 1e-4);
    EXPECT_NEAR(out.z, 5, 1e-4) << "the orthographic view ray meets the plane straight ahead";

    rect->SetPosition({0, 0, -5});  // behind the camera
    // Reset so that the origin below must come from this call and not from the one before it.
    out = glm::vec3(9.0f);
    m.WorldPointToWorldPointInRectangle({1, 2, 0}, *rect, out);
    EXPECT_EQ(out, glm::vec3(0.0f)) << "a missed ray writes the origin";
}

}  // namespace
}  // namespace VornServicesTests
