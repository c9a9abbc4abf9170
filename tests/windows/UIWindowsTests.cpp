// Retained-UI windows as entities: the registry in UIEventComponent, opening, finding and closing windows by
// type name, wrapped failures, named child windows and the engine layer names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/EngineLogger.h"
#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/KernelStartup.h"
#include "kernel/Logger.h"
#include "kernel/ObjectPool.h"
#include "kernel/Root.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"
#include "platform/engine/Layers.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Module.h"
#include "platform/task/Delay.h"
#include "tests/common/EngineFixture.h"
#include "tests/windows/TestWindows.h"
#include "tests/windows/WindowsFixture.h"
#include "windows/LayerNames.h"
#include "windows/UI.h"
#include "windows/UIComponent.h"
#include "windows/UIEventComponent.h"
#include "windows/UIHelper.h"

namespace WindowsTests {

using vorn::MakeRef;
using vorn::Ref;
using vorn::engine::SceneObject;
using namespace VornGame::Loader;

// What the retained-UI events did, in order.
std::vector<std::string>& UICalls() {
    // A list apart from Calls(), so the events of the two window systems do not mix. SetUp clears
    // it.
    static std::vector<std::string> calls;
    return calls;
}

// "Bag": a window object "Bag" with "Panel/Title" below it, built one frame after it was asked for, under the
// root of its layer.
class BagUIEvent : public AUIEvent {
    VORN_CLASS(BagUIEvent, AUIEvent)
public:
    static inline bool failRemove = false;

    vorn::task::Task<Ref<UI>> OnCreate(Ref<UIComponent> uiComponent, UILayer uiLayer) override {
        UICalls().push_back("create:Bag");
        // Everything after this line runs on a later frame, so a caller must step the engine
        // before the task completes.
        co_await vorn::task::NextFrame();
        // The layer's root is looked up by its integer value in UILayers. The fixture enters Mid
        // only, so building in another layer would throw here.
        auto root = UIEventComponentSystem::GetLayer(*UIEventComponent::Instance, static_cast<int>(uiLayer));
        auto bag = MakeRef<SceneObject>("Bag");
        bag->GetTransform()->SetParent(root);
        auto panel = MakeRef<SceneObject>("Panel");
        panel->GetTransform()->SetParent(bag->GetTransform());
        MakeRef<SceneObject>("Title")->GetTransform()->SetParent(panel->GetTransform());
        // Checked after the objects were built and parented, so a missing component fails inside
        // the event and is not caught beforehand.
        if (uiComponent.Get() == nullptr) throw vorn::NullReferenceException("no UIComponent");
        co_return uiComponent->AddChild<UI, std::string, Ref<SceneObject>>("Bag", bag);
    }
    void OnRemove(UIComponent&) override {
        // The event only logs, and throws on request. It does not destroy the window's object;
        // that happens when the UI is disposed.
        UICalls().push_back("remove:Bag");
        if (failRemove) throw vorn::InvalidOperationException("cannot close the bag");
    }
};

class BrokenUIEvent : public AUIEvent {
    VORN_CLASS(BrokenUIEvent, AUIEvent)
public:
    vorn::task::Task<Ref<UI>> OnCreate(Ref<UIComponent>, UILayer) override {
        UICalls().push_back("create:Broken");
        // Fails a frame after the start, when the caller already holds the task, so the error can
        // reach it only through the task.
        co_await vorn::task::NextFrame();
        throw vorn::InvalidOperationException("broken window");
    }
    void OnRemove(UIComponent&) override {}
};

VORN_TYPE(BagUIEvent).Attr<UIEventAttribute>(std::string("Bag"));
VORN_TYPE(BrokenUIEvent).Attr<UIEventAttribute>(std::string("Broken"));

namespace {

// A stepping engine with the kernel singletons and the registered types; the Process scene has a UIComponent
// and a UIEventComponent whose layer Mid (20) is the root object "MidLayer".
class UIWindowsTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        using namespace VornGame;
        // The order matters: the singletons come first because EventSystem is one of those used
        // next, and the types are added before UIEventComponent, which fills its registry from
        // them when it wakes.
        KernelStartup::AddSingletons();
        for (const char* module : {"VornGame.Core", "VornGame.Loader", "Tests.Windows"})
            EventSystem::Instance()->Add(ModuleTypes(module, true));
        Scene().AddComponent<UIComponent>();
        events = Scene().AddComponent<UIEventComponent>();
        midLayer = MakeRef<SceneObject>("MidLayer");
        // UIEvents is filled by the component itself, but the layer roots are entered by hand. Mid
        // is the only one, which is why Open uses it.
        events->UILayers.emplace(static_cast<int>(UILayer::Mid), midLayer->GetTransform());
        UICalls().clear();
        BagUIEvent::failRemove = false;
    }
    void TearDown() override {
        // The kernel world is closed while the engine fixture is still up, the reverse of the
        // order in SetUp.
        VornGame::World::Close();
        VornGame::TimeInfo::SetClock(nullptr);
        EngineFixture::TearDown();
    }

    static VornGame::EttScene& Scene() { return *VornGame::Root::Instance()->Scene(); }
    static UIComponent& Windows() { return *Scene().GetComponent<UIComponent>(); }
    template <class Task>
    void Complete(const Task& task) {
        // Gives up after 20 steps. ASSERT leaves only this helper and not the test that called it,
        // so callers still check the state of the task.
        ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }, 20)) << "task did not complete";
    }
    Ref<UI> Open(const std::string& type) {
        auto task = UIHelper::Create(&Scene(), type, UILayer::Mid);
        Complete(task);
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << type;
        // An open that failed gives an empty Ref, since GetResult would throw.
        return task.IsCompletedSuccessfully() ? task.GetResult() : Ref<UI>();
    }

    // Holding the Ref keeps the component readable after the scene has removed it.
    Ref<UIEventComponent> events;
    Ref<SceneObject> midLayer;
};

TEST_F(UIWindowsTest, AWindowIsOpenedFoundAndRemovedWithItsObjects) {
    EXPECT_EQ(UIEventComponent::Instance, events.Get());
    // The two are Bag and Broken. The toolkit events come from the same module but carry another
    // attribute, so they are not counted.
    EXPECT_EQ(events->UIEvents.size(), 2u);

    Ref<UI> bag = Open("Bag");
    ASSERT_TRUE(bag.Get());
    EXPECT_EQ(bag->Name(), "Bag");
    EXPECT_EQ(bag->Parent(), &Windows());
    EXPECT_EQ(UIComponentSystem::Get(Windows(), "Bag"), bag);
    Ref<SceneObject> object = bag->SceneObject();
    EXPECT_EQ(object->GetTransform()->Parent(), midLayer->GetTransform());
    // BagUIEvent sets no layer on the object, so it is making the UI that puts it there.
    EXPECT_EQ(object->Layer(), vorn::engine::Layers::kUI) << "the window's object goes on the UI layer";

    // Open already: at once, the same window, no event.
    auto again = UIHelper::GetUI(&Scene(), "Bag", UILayer::High);
    // High has no root in this fixture, so running the event would have failed. Success without a
    // step shows that the open window was found first.
    ASSERT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_EQ(again.GetResult(), bag);
    auto marker = UIHelper::GetUI<WindowMarker>(&Scene(), "Bag", UILayer::Mid);
    ASSERT_TRUE(marker.IsCompletedSuccessfully());
    // The marker is added to the window at the first request and found at the second; two markers
    // would differ here.
    EXPECT_EQ(UIHelper::GetUI<WindowMarker>(&Scene(), "Bag", UILayer::Mid).GetResult(), marker.GetResult());
    EXPECT_EQ(UICalls(), (std::vector<std::string>{"create:Bag"}));

    // Named children: a path reaches a grandchild and is its name; only that object changes layer.
    Ref<UI> title = UISystem::Get(*bag, "Panel/Title");
    ASSERT_TRUE(title.Get());
    EXPECT_EQ(title->Name(), "Panel/Title");
    EXPECT_EQ(title->Parent(), bag.Get());
    EXPECT_EQ(title->SceneObject()->Layer(), vorn::engine::Layers::kUI);
    // Panel lies on the path to Title but is not wrapped itself, so it keeps layer 0.
    EXPECT_EQ(object->GetTransform()->Find("Panel")->GetSceneObject()->Layer(), 0);
    EXPECT_EQ(UISystem::Get(*bag, "Panel/Title"), title);
    EXPECT_FALSE(UISystem::Get(*bag, "Missing").Get());
    // Only Panel/Title counts: the second Get reused its entry and the failed lookup of Missing
    // added none.
    EXPECT_EQ(bag->nameChildren.size(), 1u);
    // The path is the key, and adding a child under a key in use is refused even when it is the
    // same child.
    EXPECT_THROW(UISystem::Add(*bag, *title), vorn::ArgumentException);

    auto sibling = MakeRef<SceneObject>("Other");
    sibling->GetTransform()->SetParent(midLayer->GetTransform());
    // Other is moved to index 0 first, so the bag sits behind it and the next call has something
    // to change.
    sibling->GetTransform()->SetAsFirstSibling();
    UISystem::SetAsFirstSibling(*bag);
    EXPECT_EQ(object->GetTransform()->GetSiblingIndex(), 0);

    // Closing disposes the UI and destroys its object with the named children's.
    auto removed = UIHelper::Remove(&Scene(), "Bag");
    EXPECT_TRUE(removed.IsCompletedSuccessfully());
    EXPECT_EQ(UICalls().back(), "remove:Bag");
    EXPECT_TRUE(bag->IsDisposed());
    EXPECT_TRUE(title->IsDisposed());
    EXPECT_FALSE(UIComponentSystem::Get(Windows(), "Bag").Get());
    // Destroyed objects go at the end of a frame, so one step is needed before checking that they
    // are gone.
    Step();
    // The Ref is still held, yet it tests false: for an engine object this asks whether the object
    // is alive, not whether the pointer is set.
    EXPECT_FALSE(object);
    EXPECT_FALSE(title->SceneObject());

    // A type that is not open: complete at once, no event.
    const auto calls = UICalls();
    // The copy taken above must stay equal, so closing a type that is not open may not log a
    // removal.
    EXPECT_TRUE(UIHelper::Remove(&Scene(), "Bag").IsCompletedSuccessfully());
    EXPECT_EQ(UICalls(), calls);
}

TEST_F(UIWindowsTest, FailuresAreWrappedWithTheInnerError) {
    struct Case {
        const char* type;
        bool (*inner)(const vorn::Exception&);
    };
    const Case cases[] = {
        {"Broken", &InnerIs<vorn::InvalidOperationException>},  // fails a frame later, inside the event
        {"Nobody", &InnerIs<vorn::KeyNotFoundException>},       // no event registered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // GetUI finds no open window and falls through to opening one, so its failures carry the
        // same prefix as those of Create.
        auto task = UIHelper::GetUI(&Scene(), c.type, UILayer::Mid);
        Complete(task);
        try {
            task.GetResult();
            // Without this line an open that wrongly succeeded would pass, because the checks are
            // in the catch block.
            ADD_FAILURE() << "opened";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(e.Message(), std::string("on create ui error: ") + c.type);
            EXPECT_TRUE(c.inner(e));
        }
        // A failed open must not leave an entry, or the next GetUI would find a window that was
        // never finished.
        EXPECT_TRUE(Windows().UIs.empty());
    }

    // A failing removal leaves the window open and recorded.
    Ref<UI> bag = Open("Bag");
    BagUIEvent::failRemove = true;
    auto removal = UIHelper::Remove(&Scene(), "Bag");
    // Removal awaits nothing here, so the task has already failed when the call returns.
    ASSERT_TRUE(removal.IsFaulted());
    EXPECT_EQ(FailureText<vorn::Exception>(removal), "on remove ui error: Bag");
    EXPECT_FALSE(bag->IsDisposed());
    EXPECT_EQ(UIComponentSystem::Get(Windows(), "Bag"), bag);
    // The layer lookup throws for an unknown key and does not return an empty transform.
    EXPECT_THROW(UIEventComponentSystem::GetLayer(*events, 99), vorn::KeyNotFoundException);
}

TEST_F(UIWindowsTest, ASecondWindowOfAnOpenTypeIsDisposedNotLeftBehind) {
    Ref<UI> first = Open("Bag");
    auto second = UIHelper::Create(&Scene(), "Bag", UILayer::Mid);
    // The event waits a frame, so the second window is built and only then meets the key of the
    // first.
    Complete(second);
    // The full text is compared to show that the duplicate-key error arrives without the "on
    // create ui error" prefix.
    EXPECT_EQ(FailureText<vorn::ArgumentException>(second),
              "An item with the same key has already been added. Key: Bag");
    // Lets the destruction of the second window's object take effect; before this the layer could
    // still count two children.
    Step();
    ASSERT_EQ(midLayer->GetTransform()->ChildCount(), 1) << "the second window's object was destroyed";
    EXPECT_EQ(midLayer->GetTransform()->GetChild(0)->GetSceneObject(), first->SceneObject());
    EXPECT_EQ(UIComponentSystem::Get(Windows(), "Bag"), first);
    EXPECT_EQ(Windows().Children().size(), 1u) << "no second UI under the component";
}

TEST_F(UIWindowsTest, ADisposedEventComponentIsNoLongerTheInstance) {
    UIEventComponent* raw = events.Get();
    Scene().RemoveComponent<UIEventComponent>();
    EXPECT_TRUE(events->IsDisposed());
    // Instance has to be cleared on disposal, or later calls would go on using the removed
    // component.
    EXPECT_EQ(UIEventComponent::Instance, nullptr);
    auto task = UIHelper::Create(&Scene(), "Bag", UILayer::Mid);
    Complete(task);
    EXPECT_EQ(FailureText<vorn::Exception>(task), "on create ui error: Bag");
    try {
        task.GetResult();
    } catch (const vorn::Exception& e) {
        // The inner error tells this case from an unregistered name, which gives
        // KeyNotFoundException.
        EXPECT_TRUE(InnerIs<vorn::NullReferenceException>(e));
    }
    EXPECT_TRUE(UICalls().empty()) << "no event ran";

    // From the pool a component wakes with the registry of now, not the entries of its earlier life.
    auto pooled = Scene().AddComponent<UIEventComponent>(true);
    // An entry put in on purpose: it must not survive the trip through the pool.
    pooled->UILayers.emplace(static_cast<int>(UILayer::Low), midLayer->GetTransform());
    Scene().RemoveComponent<UIEventComponent>();
    auto again = Scene().AddComponent<UIEventComponent>(true);
    // Precondition of the checks below: with a new object they would pass without proving that
    // anything was reset. It also means that an old Ref to a pooled component can come to point at
    // its next life.
    EXPECT_EQ(again.Get(), pooled.Get()) << "the same object, back from the pool";
    EXPECT_EQ(UIEventComponent::Instance, again.Get());
    // Two, not zero or four: the registry was built again at waking and not added to the old one.
    EXPECT_EQ(again->UIEvents.size(), 2u);
    EXPECT_TRUE(again->UILayers.empty());
    (void)raw;
}

TEST_F(UIWindowsTest, LayerNamesAreTheEngines) {
    EXPECT_EQ(LayerNames::GetLayerInt(LayerNames::UI), vorn::engine::Layers::kUI);
    EXPECT_EQ(LayerNames::GetLayerStr(vorn::engine::Layers::kUI), "UI");
    EXPECT_EQ(LayerNames::GetLayerInt(LayerNames::DEFAULT), 0);
    // An unknown name gives -1 and no exception. This has to run before the name is set below.
    EXPECT_EQ(LayerNames::GetLayerInt(LayerNames::UNIT), -1) << "not named by this application";
    vorn::engine::Layers::SetLayerName(8, LayerNames::UNIT);
    EXPECT_EQ(LayerNames::GetLayerInt("Unit"), 8);
    EXPECT_EQ(LayerNames::GetLayerStr(8), "Unit");
    // A layer without a name gives an empty string.
    EXPECT_EQ(LayerNames::GetLayerStr(31), "");
}

}  // namespace
}  // namespace WindowsTests
