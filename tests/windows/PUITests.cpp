// Toolkit windows as entities: layers, opening and closing by type name,
// the registry of window events, named child windows.

#include <gtest/gtest.h>

#include <functional>

#include "tests/windows/TestWindows.h"
#include "tests/windows/WindowsFixture.h"
#include "windows/PUIExtension.h"
#include "windows/PUIHelper.h"

namespace WindowsTests {
namespace {

using namespace VornGame::Loader;
using vorn::Ref;

// Calls() and failRemove are statics that outlive a test. They are reset here because the tests
// compare the whole list exactly and a flag left on would fail a later removal.
class PUITest : public WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        Calls().clear();
        BareWindowEvent::failRemove = false;
    }

    // Opens a window; asserts the task completes and succeeds.
    Ref<PUI> Open(const std::string& type, PUILayer layer = PUILayer::Mid) {
        auto task = PUIHelper::Create(&Scene(), type, layer);
        Complete(task);
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << type;
        // EXPECT does not stop the test, so a failed open reaches this line. GetResult would then
        // throw, and the caller gets an empty Ref instead.
        return task.IsCompletedSuccessfully() ? task.GetResult() : Ref<PUI>();
    }
};

TEST_F(PUITest, LayersAreBuiltInOrderAndLowFitsTheSafeArea) {
    auto root = vorn::ui::Root::Inst();
    ASSERT_EQ(root->NumChildren(), 4);
    const char* names[] = {"Hidden", "Low", "Mid", "High"};
    // The enum value doubles as the child index under the root: Hidden is 0, Low 1, Mid 2 and High
    // 3. Reordering either side breaks this.
    for (int i = 0; i < 4; ++i) {
        auto layer = Windows().GetLayer(static_cast<PUILayer>(i));
        EXPECT_EQ(root->GetChildAt(i).Get(), layer.Get()) << names[i];
        EXPECT_EQ(layer->SceneObjectName(), names[i]);
    }
    // 1080 x 2340 at scale 1.5: the root is 720 x 1560; the safe area 2200 px high is ceil(1466.67) = 1467.
    auto low = Windows().GetLayer(PUILayer::Low);
    EXPECT_EQ(low->X(), 0);
    // 93 + 1467 = 1560, so Low ends at the root's bottom edge and the strip left out is at the
    // top.
    EXPECT_EQ(low->Y(), 93);
    EXPECT_EQ(low->Width(), 720);
    EXPECT_EQ(low->Height(), 1467);
    for (PUILayer full : {PUILayer::Hidden, PUILayer::Mid, PUILayer::High}) {
        auto layer = Windows().GetLayer(full);
        EXPECT_EQ(layer->Width(), 720);
        EXPECT_EQ(layer->Height(), 1560);
        EXPECT_EQ(layer->Y(), 0);
    }
    // A value without a layer throws; callers never get an empty Ref to test for.
    EXPECT_THROW(Windows().GetLayer(static_cast<PUILayer>(7)), vorn::KeyNotFoundException);

    // A null argument has to be accepted: an exception here would end the test.
    PUIExtension::MakeFullSafeArea(nullptr);
    auto child = vorn::MakeRef<vorn::ui::Graph>();
    low->AddChild(child);
    // The size comes from the parent, so the child must be added to Low first. It gets Low's 1467,
    // not the root's 1560.
    PUIExtension::MakeFullParent(child.Get());
    EXPECT_EQ(child->Width(), 720);
    EXPECT_EQ(child->Height(), 1467);
}

TEST_F(PUITest, OpenGetAndCloseAWindow) {
    Ref<PUI> ui = Open("TestWindow", PUILayer::Mid);
    ASSERT_TRUE(ui.Get());
    EXPECT_EQ(ui->Name(), "TestWindow");
    EXPECT_EQ(ui->Parent(), &UIComponent());
    EXPECT_EQ(PUIComponentSystem::Get(UIComponent(), "TestWindow").Get(), ui.Get());
    ASSERT_TRUE(ui->View());
    EXPECT_EQ(ui->View()->Parent(), Windows().GetLayer(PUILayer::Mid).Get());

    // Open already: at once, the same window, in the layer it was built in.
    auto again = PUIHelper::GetUI(&Scene(), "TestWindow", PUILayer::High);
    // No frame is stepped between the call and this check, so the task has to finish inside the
    // call.
    ASSERT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_EQ(again.GetResult().Get(), ui.Get());
    // High was asked for and Mid is kept: the layer argument counts only when a window is built.
    EXPECT_EQ(ui->View()->Parent(), Windows().GetLayer(PUILayer::Mid).Get());

    // The event puts no WindowMarker on the window, so the typed GetUI adds it at the first
    // request. The second request must find that same one, since the window holds one marker.
    auto marker = PUIHelper::GetUI<WindowMarker>(&Scene(), "TestWindow", PUILayer::Mid);
    ASSERT_TRUE(marker.IsCompletedSuccessfully());
    auto markerAgain = PUIHelper::GetUI<WindowMarker>(&Scene(), "TestWindow", PUILayer::Mid);
    EXPECT_EQ(markerAgain.GetResult().Get(), marker.GetResult().Get());
    EXPECT_EQ(ui->GetComponent<WindowMarker>().Get(), marker.GetResult().Get());
    // One entry after four requests: the event ran for the first open only.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create:TestWindowEvent"}));

    // Held from before the removal so that the view can still be examined when the window is gone.
    Ref<vorn::ui::Component> view = ui->View();
    auto removed = PUIHelper::Remove(&Scene(), "TestWindow");
    EXPECT_TRUE(removed.IsCompletedSuccessfully());
    // TestWindowEvent::OnRemove disposes the view and drops the package but leaves the PUI alone.
    // Disposing the window with its marker, and clearing its entry in UIs, is the work of the
    // removal around the event.
    EXPECT_TRUE(ui->IsDisposed());
    EXPECT_TRUE(marker.GetResult()->IsDisposed());
    EXPECT_TRUE(view->IsDisposed());
    EXPECT_TRUE(UIComponent().UIs.empty());
    EXPECT_FALSE(vorn::ui::UIPackage::GetByName("TestWindow"));

    // Not open: complete at once, no event runs.
    EXPECT_TRUE(PUIHelper::Remove(&Scene(), "TestWindow").IsCompletedSuccessfully());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create:TestWindowEvent", "remove:TestWindowEvent"}));

    // GetUI of a closed type opens it again.
    auto reopened = PUIHelper::GetUI(&Scene(), "TestWindow", PUILayer::Low);
    // The package went with the first window, so opening awaits it again and frames have to be
    // stepped.
    Complete(reopened);
    ASSERT_TRUE(reopened.IsCompletedSuccessfully());
    // ui still holds the disposed first window, so its address cannot be reused and unequal
    // pointers do mean a new object.
    EXPECT_NE(reopened.GetResult().Get(), ui.Get());
    EXPECT_EQ(reopened.GetResult()->View()->Parent(), Windows().GetLayer(PUILayer::Low).Get());
}

TEST_F(PUITest, OpeningAnOpenTypeBuildsASecondWindowThatIsNotRecorded) {
    Ref<PUI> first = Open("Bare", PUILayer::High);
    // BareWindowEvent::OnCreate awaits nothing, so the failure is read without stepping a frame.
    auto second = PUIHelper::Create(&Scene(), "Bare", PUILayer::High);
    const std::string message = FailureText<vorn::ArgumentException>(second);
    EXPECT_NE(message.find("same key"), std::string::npos) << "the duplicate-key error, not wrapped: " << message;
    // rfind with position 0 can match only at the start, so npos means that the message does not
    // begin with the prefix.
    EXPECT_EQ(message.rfind(PUIEventSystem::CreateErrorPrefix, 0), std::string::npos);
    // Two creates: the key clash is found after the event has built the second window, not before
    // it runs.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create:BareWindowEvent", "create:BareWindowEvent"}));
    EXPECT_EQ(PUIComponentSystem::Get(UIComponent(), "Bare").Get(), first.Get());
    // The second window stays in its layer and under the component.
    EXPECT_EQ(Windows().GetLayer(PUILayer::High)->NumChildren(), 2);
    EXPECT_EQ(UIComponent().Children().size(), 2u);
}

// Every failure comes back through the task, wrapped or not as the framework decides.
TEST_F(PUITest, FailuresComeBackThroughTheTask) {
    // prepare may be empty and runs just before the open. inner is called only when wrapped is
    // true, which is why the unwrapped case can leave it null.
    struct Case {
        const char* what;
        std::string type;
        std::function<void()> prepare;
        bool wrapped;
        std::function<bool(const vorn::Exception&)> inner;
    };
    // The cases share one scene and the order matters. The last one destroys PUIEventSystem, and a
    // wrapped case placed after it would fail without the prefix. BareAlias ends with the same
    // inner error as the unknown name Nobody, which shows that the second attribute is not in the
    // registry.
    const std::vector<Case> cases = {
        {"no registered event", "Nobody", nullptr, true, InnerIs<vorn::KeyNotFoundException>},
        {"event fails after a frame", "Broken", nullptr, true, InnerIs<vorn::InvalidOperationException>},
        {"attribute on a non-event", "NotAnEvent", nullptr, true, InnerIs<vorn::NullReferenceException>},
        {"second attribute never registers", "BareAlias", nullptr, true, InnerIs<vorn::KeyNotFoundException>},
        {"scene without PUIComponent", "Bare", [] { Scene().RemoveComponent<PUIComponent>(); }, true,
         InnerIs<vorn::NullReferenceException>},
        {"no PUIEventSystem", "Bare", [] { PUIEventSystem::Instance()->Destroy(); }, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) c.prepare();
        vorn::task::Task<Ref<PUI>> task;
        // The call itself must not throw, even when the failure comes before the first await. The
        // task is declared outside so that it can be read afterwards.
        EXPECT_NO_THROW(task = PUIHelper::Create(&Scene(), c.type, PUILayer::Mid));
        Complete(task);
        // Past this line GetResult is sure to throw, so the try block needs no failure branch of
        // its own.
        ASSERT_TRUE(task.IsFaulted());
        try {
            task.GetResult();
        } catch (const vorn::Exception& e) {
            if (c.wrapped) {
                // For the type Nobody the message is the prefix followed by "Nobody"; the cause is
                // kept as the inner exception.
                EXPECT_EQ(e.Message(), PUIEventSystem::CreateErrorPrefix + c.type);
                EXPECT_TRUE(c.inner(e)) << vorn::ExceptionText(e);
            } else {
                EXPECT_NE(dynamic_cast<const vorn::NullReferenceException*>(&e), nullptr) << e.Message();
                EXPECT_EQ(e.Message().rfind(PUIEventSystem::CreateErrorPrefix, 0), std::string::npos);
            }
        }
        // After the case that removes PUIComponent there is no component left, and the check is
        // skipped. In the others a failed open must leave no entry.
        if (auto component = Scene().GetComponent<PUIComponent>(); component.Get() != nullptr) {
            EXPECT_TRUE(component->UIs.empty());
        }
    }
    EXPECT_FALSE(Logged(vorn::engine::LogType::Error, PUIEventSystem::CreateErrorPrefix)) << "nothing is logged";
}

TEST_F(PUITest, AFailingRemovalLeavesTheWindowRecorded) {
    Ref<PUI> ui = Open("Bare");
    BareWindowEvent::failRemove = true;
    vorn::task::Task<> removal;
    // As with opening, an error thrown by the event's plain void OnRemove must arrive in the task
    // and not at the caller.
    EXPECT_NO_THROW(removal = PUIHelper::Remove(&Scene(), "Bare"));
    ASSERT_TRUE(removal.IsFaulted());
    try {
        removal.GetResult();
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.Message(), std::string(PUIEventSystem::RemoveErrorPrefix) + "Bare");
        EXPECT_TRUE(InnerIs<vorn::InvalidOperationException>(e));
    }
    EXPECT_EQ(PUIComponentSystem::Get(UIComponent(), "Bare").Get(), ui.Get());
    EXPECT_FALSE(ui->IsDisposed());

    // The retry works because BareWindowEvent::OnRemove throws before it touches the view, and the
    // failed removal kept both the window and its entry.
    BareWindowEvent::failRemove = false;
    EXPECT_TRUE(PUIHelper::Remove(&Scene(), "Bare").IsCompletedSuccessfully());
    EXPECT_TRUE(ui->IsDisposed());
}

TEST_F(PUITest, RegistryTakesOwnAttributesAndRefusesDuplicateNames) {
    // InheritedEvent carries Bare's attribute only by inheritance: were it registered, the collection
    // in Awake would have failed on "Bare". The registry is cleared first, so collecting again is harmless.
    EXPECT_NO_THROW(Windows().CollectPUIEvents());
    Open("Bare");
    // The event logs the name of its runtime class, so InheritedEvent answering for Bare would
    // show up here as "create:InheritedEvent".
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create:BareWindowEvent"}));

    // This brings in the types of the Later namespace. DupA and DupB both carry the name Dup, so
    // the next collection meets the key twice.
    VornGame::EventSystem::Instance()->Add(ModuleTypes("Tests.Windows", false));
    try {
        Windows().CollectPUIEvents();
        ADD_FAILURE() << "two classes named Dup";
    } catch (const vorn::ArgumentException& e) {
        EXPECT_NE(e.Message().find("Key: Dup"), std::string::npos) << e.Message();
    }
}

TEST_F(PUITest, NamedChildWindowsAreMadeOnceFromTheView) {
    Ref<PUI> ui = Open("TestWindow");
    EXPECT_FALSE(PUISystem::Get(*ui, "missing").Get());
    // A name that is not found leaves no entry behind, so a failed lookup does not change the
    // window.
    EXPECT_TRUE(ui->nameChildren.empty());

    Ref<PUI> ok = PUISystem::Get(*ui, "ok");
    ASSERT_TRUE(ok.Get());
    EXPECT_EQ(ok->Name(), "ok");
    // The child window wraps the object of that name already in the parent's view; no new view is
    // built.
    EXPECT_EQ(ok->View().Get(), ui->View()->GetChild("ok").Get());
    EXPECT_EQ(ok->Parent(), ui.Get());
    EXPECT_EQ(PUISystem::Get(*ui, "ok").Get(), ok.Get());
    // An object that exists but has the wrong type throws, unlike a missing one, which gives an
    // empty Ref.
    EXPECT_THROW(PUISystem::Get(*ui, "caption"), vorn::InvalidCastException) << "a text field is no component";
    EXPECT_THROW(PUISystem::Add(*ui, *ok), vorn::ArgumentException);

    // Disposing the window disposes its named children, never their views.
    Ref<vorn::ui::Component> okView = ok->View();
    // Disposed directly and not through PUIHelper::Remove, so TestWindowEvent::OnRemove, which
    // disposes the view, does not run.
    ui->Dispose();
    EXPECT_TRUE(ok->IsDisposed());
    EXPECT_TRUE(ui->nameChildren.empty());
    EXPECT_FALSE(okView->IsDisposed());
}

}  // namespace
}  // namespace WindowsTests
