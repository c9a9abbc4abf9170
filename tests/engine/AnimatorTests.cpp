/*
 * Drives animators through a scene loaded from JSON and checks state timing, bool transitions and
 * the handling of faulty controllers. The fixture writes the controllers and the scene as
 * application files, loads the scene and keeps two animators that share one controller but run on
 * different clocks. The tests then step frames and read the state of layer 0 after each stretch.
 * Because the scene also holds a broken and a missing controller, their log entries already exist
 * when a test body starts.
 */
#include <gtest/gtest.h>

#include "platform/engine/Animator.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "tests/engine/EngineTestTypes.h"

using namespace vorn;
using namespace vorn::engine;

namespace EngineTests {
namespace {

// Open lasts 0.5 s and leaves when IsOpen turns false. Close lasts 0.25 s and leaves at exit time
// 1, which is one full pass of its length. Hidden has length 0, so its normalized time cannot come
// from a division. The expected numbers in the first test follow from these lengths.
constexpr const char* kPopup = R"({ "type": "vorn.engine.AnimatorController", "fields": {
    "parameters": [ { "name": "IsOpen", "default": true } ],
    "layers": [ { "name": "Base", "defaultState": "Open",
        "states": [ { "name": "Hidden", "length": 0 }, { "name": "Open", "length": 0.5 }, { "name": "Close", "length": 0.25 } ],
        "transitions": [ { "from": "Open", "to": "Close", "conditions": [ { "parameter": "IsOpen", "value": false } ] },
                         { "from": "Close", "to": "Hidden", "exitTime": 1 } ] } ] } })";

class AnimatorTest : public EngineTest {
protected:
    void PrepareApp() override {
        WriteAppFile("app.json", R"({ "scenes": ["Dialogs"] })");
        WriteAppFile("Resources/Anim/Popup.asset.json", kPopup);
        // The transition leads to a state the layer does not define, which makes the whole
        // controller unusable.
        WriteAppFile("Resources/Anim/Broken.asset.json", R"({ "type": "vorn.engine.AnimatorController", "fields": {
            "layers": [ { "states": [ { "name": "A" } ], "transitions": [ { "from": "A", "to": "B" } ] } ] } })");
        WriteAppFile("Scenes/Dialogs.scene.json", R"({ "objects": [
            { "name": "Dialog", "components": [ { "type": "vorn.engine.Animator", "fields": { "controller": "Anim/Popup" } } ] },
            { "name": "Real", "components": [ { "type": "vorn.engine.Animator",
                "fields": { "controller": "Anim/Popup", "updateMode": "UnscaledTime" } } ] },
            { "name": "Broken", "components": [ { "type": "vorn.engine.Animator", "fields": { "controller": "Anim/Broken" } } ] },
            { "name": "Missing", "components": [ { "type": "vorn.engine.Animator", "fields": { "controller": "Anim/None" } } ] } ] })");
    }
    void SetUp() override {
        EngineTest::SetUp();
        // The lookups below are dereferenced unchecked, so the object names must match those in
        // the scene file.
        SceneManager::LoadScene("Dialogs");
        dialog = SceneObject::Find("Dialog")->GetComponent<Animator>();
        real = SceneObject::Find("Real")->GetComponent<Animator>();
    }
    Ref<Animator> dialog, real;
};

TEST_F(AnimatorTest, StatesAdvanceInGameTimeAndFollowBoolTransitions) {
    ASSERT_TRUE(dialog->RuntimeController());
    EXPECT_EQ(dialog->LayerCount(), 1);
    EXPECT_TRUE(dialog->HasState(0, Animator::StringToHash("Open")));
    EXPECT_FALSE(dialog->HasState(0, Animator::StringToHash("Nope")));
    // The controller has a single layer, so index 1 is out of range and yields false, not an
    // error.
    EXPECT_FALSE(dialog->HasState(1, Animator::StringToHash("Open")));
    auto info = dialog->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Open"));
    EXPECT_EQ(info.normalizedTime, 0);
    EXPECT_TRUE(dialog->GetBool("IsOpen"));

    Step(15, 1.0f / 60);  // a quarter second of a half-second state
    EXPECT_NEAR(dialog->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4);
    Time::SetTimeScale(0);
    Step(30, 1.0f / 60);  // game time stands still; the unscaled animator runs
    EXPECT_NEAR(dialog->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4);
    // 45 frames of 1/60 s are 0.75 s of unscaled time, and 0.75 / 0.5 gives 1.5.
    EXPECT_NEAR(real->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f, 1e-4);  // keeps growing past 1
    Time::SetTimeScale(1);

    dialog->SetBool("IsOpen", false);
    // The 0.1 s of the frame that takes the transition is not credited to the new state, hence 0
    // below.
    Step(1, 0.1f);
    info = dialog->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Close"));
    EXPECT_EQ(info.normalizedTime, 0);  // entered this frame
    Step(2, 0.1f);
    // Two steps of 0.1 s in a state of 0.25 s: 0.2 / 0.25 = 0.8.
    EXPECT_NEAR(dialog->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.8f, 1e-4);
    // Time in Close reaches 0.3 s, or 1.2 lengths, so the exit at 1 is due.
    Step(1, 0.1f);  // passes its exit time
    EXPECT_TRUE(dialog->GetCurrentAnimatorStateInfo(0).IsName("Hidden"));
    EXPECT_EQ(dialog->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);  // a state of length 0

    // Activated again: default state and parameter values.
    dialog->GetSceneObject()->SetActive(false);
    dialog->GetSceneObject()->SetActive(true);
    EXPECT_TRUE(dialog->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_EQ(dialog->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    EXPECT_TRUE(dialog->GetBool("IsOpen"));
}

TEST_F(AnimatorTest, UnknownParametersAndBadControllersAreReported) {
    EXPECT_FALSE(dialog->GetBool("Missing"));
    // Setting an unknown parameter does not create it; the call ends in a warning.
    dialog->SetBool("Missing", true);
    EXPECT_TRUE(Logged(LogType::Warning, "parameter 'Missing' does not exist"));

    // A broken controller is logged when the animator wakes and leaves it without one.
    auto broken = SceneObject::Find("Broken")->GetComponent<Animator>();
    EXPECT_FALSE(broken->RuntimeController());
    EXPECT_TRUE(Logged(LogType::Exception, "leads to 'B', which is no state"));
    EXPECT_TRUE(Logged(LogType::Warning, "no animator controller at 'Anim/None'"));
    // Without a controller the returned info matches no name, not even the empty one.
    EXPECT_FALSE(broken->GetCurrentAnimatorStateInfo(0).IsName(""));
    EXPECT_EQ(broken->LayerCount(), 0);

    auto bad = MakeRef<AnimatorController>();
    // Two parameters share the name P, which the setter refuses before it replaces the current
    // controller.
    bad->parameters = {{"P", false}, {"P", true}};
    EXPECT_THROW(dialog->SetRuntimeController(bad), FormatException);
    EXPECT_TRUE(dialog->RuntimeController());  // kept the one it had
}

}  // namespace
}  // namespace EngineTests
