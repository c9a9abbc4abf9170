// The patch window's texts and its answers to the patch messages, on the real
// window after an offline boot (the patch flow's listeners removed, so only the
// window reacts).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "boot/EventDefines.h"
#include "boot/PUIPatchWindowComponent.h"
#include "boot/PatchFlow.h"
#include "boot/PatchWindowShared.h"
#include "kernel/EttScene.h"
#include "kernel/Root.h"
#include "platform/assets/AssetSystem.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/Application.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "tests/boot/BootTestSupport.h"
#include "windows/PUIComponent.h"
#include "windows/PUIEventSystem.h"
#include "windows/PUIHelper.h"

namespace VornBootTests {

namespace Loader = VornGame::Loader;
using Loader::PatchWindowText::DownloadProgress;
using Loader::PatchWindowText::FoundUpdateFiles;

// Megabytes are bytes divided by 1048576 and rounded to one decimal, not cut off: 3984588 bytes
// are just under 3.8 and must still show as 3.8. The two texts treat small sizes differently. 1000
// bytes show as 0.0MB in the progress text, but as 0.1MB in the text that offers an update, and
// even 0 bytes show as 0.1MB there.
TEST(PatchWindowTextTest, FormatsCountsAndMegabytes) {
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases{
        {DownloadProgress(3, 10, 1048576, 5242880), "3/10 1.0MB/5.0MB"},
        {DownloadProgress(0, 4, 0, 1000), "0/4 0.0MB/0.0MB"},  // no lower limit while downloading
        {DownloadProgress(7, 7, 3984588, 3984588), "7/7 3.8MB/3.8MB"},
        {FoundUpdateFiles(3, 5242880), "发现可更新资源3个，大小5.0MB"},
        {FoundUpdateFiles(2, 1000), "发现可更新资源2个，大小0.1MB"},  // raised to 0.1
        {FoundUpdateFiles(1, 0), "发现可更新资源1个，大小0.1MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Runs on the bare engine fixture without a boot, so each test decides how much of the asset
// system exists when the label is built.
class VersionLabelTest : public vorn::test::EngineFixture {
protected:
    // The asset system is static and would keep the package created by the test, so it is torn
    // down here, before the engine fixture goes.
    void TearDown() override {
        vorn::assets::AssetSystem::DestroyAll();
        EngineFixture::TearDown();
    }
};

TEST_F(VersionLabelTest, ShortFormWithoutAReadablePackageVersion) {
    vorn::engine::Application::SetVersion("1.2.0");
    EXPECT_EQ(Loader::PatchWindowText::VersionLabel(), "v 1.2.0");  // no asset system, no package
    vorn::assets::AssetSystem::Initialize(30);
    // Creating the package only registers it. No initialisation follows, so there is still no
    // version to append and the label must stay at the application version instead of failing.
    vorn::assets::AssetSystem::CreatePackage("DefaultPackage");
    EXPECT_EQ(Loader::PatchWindowText::VersionLabel(), "v 1.2.0");  // not initialised
}

// After an offline boot: the window is open and listening, the patch flow no longer is.
class PatchWindowTest : public BootFixture {
protected:
    // The order matters: the patch flow has to carry the boot to the hand-over before it is
    // disposed. If it stayed alive, it could answer the retry messages the tests provoke, and the
    // listener counts would include its listeners as well as the window's.
    void SetUp() override {
        BootFixture::SetUp();
        LoadStartScene();
        ASSERT_TRUE(StepUntilHandedOver());
        Loader::PatchFlow::Instance()->Dispose();
        bar = WindowView()->GetChild<vorn::ui::ProgressBar>("processBar");
        loading = WindowView()->GetController("loading");
        // A fatal failure in SetUp keeps the test body from running, so the tests use bar and
        // loading without checking them again.
        ASSERT_TRUE(bar);
        ASSERT_TRUE(loading);
    }

    vorn::Ref<vorn::ui::ProgressBar> bar;
    // Index 1 is the page shown while a scene loads, with n72 hidden; index 0 is the page on which
    // n72 is visible.
    vorn::Ref<vorn::ui::Controller> loading;
};

TEST_F(PatchWindowTest, EachFailureBoxSendsItsRetryOnOkBeforeItHides) {
    struct Case {
        std::function<void()> send;
        std::string text;
        // Runtime type of the one user message that OK must send for this box.
        const vorn::rt::Type* retry;
    };
    const std::vector<Case> cases{
        {[] { PatchEventDefine::InitializeFailed::SendEventMessage(); }, "资源包初始化失败!",
         vorn::rt::TypeOf<UserEventDefine::UserTryInitialize>()},
        {[] { PatchEventDefine::FoundUpdateFiles::SendEventMessage(3, 5242880); }, "发现可更新资源3个，大小5.0MB",
         vorn::rt::TypeOf<UserEventDefine::UserBeginDownloadWebFiles>()},
        {[] { PatchEventDefine::PackageVersionUpdateFailed::SendEventMessage(); }, "资源检测失败, 请检查网络状态。",
         vorn::rt::TypeOf<UserEventDefine::UserTryUpdatePackageVersion>()},
        {[] { PatchEventDefine::PatchManifestUpdateFailed::SendEventMessage(); }, "资源列表更新失败, 请检查网络状态。",
         vorn::rt::TypeOf<UserEventDefine::UserTryUpdatePatchManifest>()},
        {[] { PatchEventDefine::WebFileDownloadFailed::SendEventMessage("a.bundle", "HTTP 503"); },
         "文件下载失败 : a.bundle", vorn::rt::TypeOf<UserEventDefine::UserTryDownloadWebFiles>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<const vorn::rt::Type*> retries;
        bool shownDuringRetry = false;
        vorn::bus::ListenerGroup group;
        // Listens for the retry types of all rows, not just the current one, so a box that sends
        // the wrong retry, or a second one, also ends up in the list.
        for (const auto& other : cases)
            group.AddListener(other.retry, [&](vorn::bus::Message& m) {
                retries.push_back(m.GetType());
                // Sampled inside the handler, at the moment the retry is sent. This is what proves
                // the order: had the box hidden first, no shown box would be found here.
                shownDuringRetry = ShownBox() != nullptr;
            });
        c.send();
        ASSERT_TRUE(StepUntil([&] { return BoxText() == c.text; }, 60)) << "box: " << BoxText();
        // Taken before the click so that the same box can still be examined once it has hidden.
        auto* box = ShownBox();
        PressOk();
        // No frame is stepped after the click, so the retry must be sent within it. Comparing the
        // whole list demands exactly one message of exactly this type.
        EXPECT_EQ(retries, std::vector<const vorn::rt::Type*>{c.retry});
        EXPECT_TRUE(shownDuringRetry);
        EXPECT_FALSE(box->IsShowing());
        // The text must be cleared in the box and in its content widget, so a box shown later does
        // not start with the old message.
        EXPECT_EQ(box->ContentText(), "");
        EXPECT_EQ(box->ContentPane()->GetChild("content")->Text(), "");
    }
}

TEST_F(PatchWindowTest, ProgressMessagesDriveTheBarTheTextAndTheLoadingPage) {
    // The message takes totals before current values (10 files, 3 done, 5242880 bytes, 1048576
    // done), whereas the text puts the current value first. Swapped arguments would show up as
    // 10/3.
    PatchEventDefine::DownloadProgressUpdate::SendEventMessage(10, 3, 5242880, 1048576);
    EXPECT_EQ(bar->Max(), 10);
    EXPECT_EQ(bar->Value(), 3);
    EXPECT_EQ(ChildText("tips"), "3/10 1.0MB/5.0MB");

    // PatchDone carries no numbers. The window fills the bar by raising its value from 3 to the
    // maximum of 10 left by the last progress message.
    PatchEventDefine::PatchDone::SendEventMessage();
    EXPECT_EQ(bar->Value(), 10);
    EXPECT_EQ(ChildText("version"), "v 1.0.0.1");

    PatchEventDefine::PatchStatesChange::SendEventMessage("ignored by the entity window");
    EXPECT_EQ(ChildText("tips"), "3/10 1.0MB/5.0MB");

    // Put on the loading page by hand, so that the switch back to page 0 at full progress can be
    // observed.
    loading->SetSelectedIndex(1);
    // Scene progress is a fraction, so the bar's maximum has to change from the 10 files of the
    // download to 1. Otherwise 0.5 would look almost empty.
    SceneEventDefine::LoadSceneProgressUpdate::SendEventMessage(0.5f);
    EXPECT_EQ(bar->Max(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(bar->Value()), 0.5f);
    EXPECT_EQ(loading->SelectedIndex(), 1);
    EXPECT_FALSE(WindowView()->GetChild("n72")->InternalVisible());
    SceneEventDefine::LoadSceneProgressUpdate::SendEventMessage(1.0f);
    EXPECT_EQ(loading->SelectedIndex(), 0);
    EXPECT_TRUE(WindowView()->GetChild("n72")->InternalVisible());
}

// A second window of the same type is refused before it is built, so it leaves no listeners behind;
// the start button closes the one window and removes its listeners.
TEST_F(PatchWindowTest, SecondWindowLeavesNoListenersAndStartClosesTheWindow) {
    const auto* doneType = vorn::rt::TypeOf<PatchEventDefine::InitializeSuccess>();
    // Serves as a probe for the window's listeners. With the patch flow disposed, the count of 1
    // belongs to the open window, and a second window that had begun listening would make it 2.
    ASSERT_EQ(vorn::bus::MessageBus::ListenerCount(doneType), 1u);
    auto second = Loader::PUIHelper::Create(VornGame::Root::Instance()->Scene(), "PatchWindow", Loader::PUILayer::High);
    // Creation runs over several frames, so it is stepped to its end. The refusal arrives as a
    // faulted result, not as an exception thrown by Create.
    ASSERT_TRUE(StepUntil([&] { return second.IsCompleted(); }, 60));
    EXPECT_TRUE(second.IsFaulted());
    EXPECT_EQ(vorn::bus::MessageBus::ListenerCount(doneType), 1u);
    EXPECT_EQ(Loader::PUIEventSystem::Instance()->GetLayer(Loader::PUILayer::High)->NumChildren(), 1);

    ASSERT_TRUE(StepUntil([&] { return WindowView()->GetChild("n72")->InternalVisible(); }, 60));
    // The checks that follow step no frame, so the click itself must remove the view, unload its
    // UI package and drop the listeners.
    WindowView()->GetChild<vorn::ui::Button>("n72")->Click();
    EXPECT_FALSE(WindowView());
    EXPECT_FALSE(vorn::ui::UIPackage::GetByName("PatchWindow"));
    EXPECT_EQ(Loader::PUIEventSystem::Instance()->GetLayer(Loader::PUILayer::High)->NumChildren(), 0);
    for (const auto* type : {doneType, vorn::rt::TypeOf<PatchEventDefine::PatchDone>(),
                             vorn::rt::TypeOf<SceneEventDefine::ChangeToGameScene>()})
        EXPECT_EQ(vorn::bus::MessageBus::ListenerCount(type), 0u) << type->Name();
    PatchEventDefine::InitializeFailed::SendEventMessage();  // reaches no window
    // Opening a box takes frames. Checking at once would pass even if a box were on its way.
    Step(30);
    EXPECT_EQ(ShownBox(), nullptr);
}

}  // namespace VornBootTests

namespace VornBootTests {

// The component's click handlers go with it and take no one else's with them: a view that outlives its
// component keeps the handlers others added, and a click no longer reaches the disposed component.
TEST_F(PatchWindowTest, DisposedComponentLeavesTheOtherClickHandlersOfItsButtons) {
    // Holding the view here keeps it usable after the component is disposed, which is the
    // situation under test.
    auto view = WindowView();
    ASSERT_TRUE(StepUntil([&] { return view->GetChild("n72")->InternalVisible(); }, 60));
    auto windows = VornGame::Root::Instance()->Scene()->GetComponent<Loader::PUIComponent>();
    auto component = windows->UIs.at("PatchWindow")->GetComponent<Loader::PUIPatchWindowComponent>();
    ASSERT_TRUE(component);
    std::vector<std::string> clicks;
    int gameSceneMessages = 0;
    vorn::bus::ListenerGroup group;
    group.AddListener(vorn::rt::TypeOf<SceneEventDefine::ChangeToGameScene>(),
                      [&](vorn::bus::Message&) { ++gameSceneMessages; });
    for (const char* name : {"n72", "btnPrivacyPolicy"}) {
        auto button = view->GetChild<vorn::ui::Button>(name);
        EXPECT_EQ(button->onClick().Count(), 1u) << name;  // the component replaced every other handler
        // The name is captured by value because the handler runs in the later loop, when this
        // loop's variable is gone.
        button->onClick().Add([&clicks, name] { clicks.push_back(name); });
    }

    component->Dispose();

    // Each button had two handlers, the component's and the one added above. Disposal must take
    // away just the first, leaving a count of 1. Clearing the whole list would give 0 and lose the
    // test's handler.
    for (const char* name : {"n72", "btnPrivacyPolicy"}) {
        auto button = view->GetChild<vorn::ui::Button>(name);
        EXPECT_EQ(button->onClick().Count(), 1u) << name;
        button->Click();
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"n72", "btnPrivacyPolicy"}));
    EXPECT_EQ(gameSceneMessages, 0);
}

}  // namespace VornBootTests
