// Live UI objects: buttons, progress bars, controllers, windows, loaders,
// scale tweens, the root and object lifetime.

#include <gmock/gmock.h>

#include "platform/ui/Component.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/Window.h"
#include "tests/ui/UITestSupport.h"

namespace vorn::ui::testing {
namespace {

TEST_F(UITest, ButtonClickRunsListenersOnlyWhileShown) {
    auto main = CreateMain();
    auto start = main->GetChild<Button>("n72");
    auto loading = main->GetController("loading");
    int a = 0, b = 0;
    start->onClick().Add([&] { ++a; });
    // "Set" replaces every other handler.
    start->onClick().Set([&](EventContext& ctx) {
        EXPECT_EQ(ctx.sender, start.Get());
        EXPECT_EQ(ctx.type, "onClick");
        ++b;
    });
    // The start button shows on the "loaded" page only: a hidden button takes no click.
    start->Click();
    EXPECT_EQ(b, 0);
    // Index 0 is the "loaded" page. The click before this one was dropped, not queued, so b ends
    // at 2 after the next two.
    loading->SetSelectedIndex(0);
    start->Click();
    start->Click();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);

    // A listener that removes itself while running.
    auto privacy = main->GetChild<Button>("btnPrivacyPolicy");
    int once = 0;
    // The token is declared before the listener and captured by reference, because Add returns it
    // after the lambda has been built. A copy taken in the lambda would still hold 0 and remove
    // nothing.
    EventListener::Token token = 0;
    token = privacy->onClick().Add([&] {
        ++once;
        privacy->onClick().Remove(token);
    });
    privacy->Click();
    privacy->Click();
    EXPECT_EQ(once, 1);

    privacy->SetTitle("Privacy");
    EXPECT_EQ(privacy->GetChild("title")->Text(), "Privacy");

    // Disposing drops the listeners, and a click on the disposed button is ignored without an
    // exception, so b keeps its count.
    start->Dispose();
    start->Click();
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(start->onClick().IsEmpty());
}

TEST_F(UITest, ProgressBarChildBarFollowsTheValue) {
    auto bar = CreateMain()->GetChild<ProgressBar>("processBar");
    auto fill = bar->GetChild("bar");
    ASSERT_TRUE(fill);
    struct Case {
        double max, value;
        float width;
    };
    // The full bar is 600 wide, and the width is that times value / max: 3 of 10 gives 180. Values
    // outside the range are clamped, so 12 of 10 stays at 600 and -1 gives 0.
    const Case cases[] = {{100, 0, 0}, {100, 50, 300}, {10, 3, 180}, {1, 0.5, 300}, {10, 12, 600}, {10, -1, 0}};
    for (auto& c : cases) {
        bar->SetMax(c.max);
        bar->SetValue(c.value);
        EXPECT_FLOAT_EQ(fill->Width(), c.width) << c.value << "/" << c.max;
        EXPECT_EQ(fill->Height(), 24);
    }
    // The maximum is still 10 from the last case, whose value left the bar empty, so this takes it
    // from nothing to full.
    bar->SetValue(bar->Max());
    EXPECT_FLOAT_EQ(fill->Width(), 600);
}

TEST_F(UITest, ControllerPagesShowAndHideTheirChildren) {
    auto main = CreateMain();
    auto channel = main->GetController("channel");
    auto loading = main->GetController("loading");
    auto badge = main->GetChild("wechatBadge");
    auto tips = main->GetChild("tips");
    auto bar = main->GetChild("processBar");
    auto start = main->GetChild("n72");
    auto version = main->GetChild("version");
    int changes = 0;
    loading->onChanged().Add([&] { ++changes; });

    EXPECT_FALSE(badge->InternalVisible());
    channel->SetSelectedIndex(1);
    EXPECT_TRUE(badge->InternalVisible());
    EXPECT_EQ(channel->SelectedPage(), "wechat");

    // The controller starts on its other page, index 1: the tips and the bar show there, while the
    // start button waits for "loaded".
    EXPECT_TRUE(tips->InternalVisible());
    EXPECT_TRUE(bar->InternalVisible());
    EXPECT_FALSE(start->InternalVisible());
    loading->SetSelectedPage("loaded");
    EXPECT_FALSE(tips->InternalVisible());
    EXPECT_FALSE(bar->InternalVisible());
    EXPECT_TRUE(start->InternalVisible());
    EXPECT_TRUE(version->InternalVisible());  // no gear
    loading->SetSelectedIndex(0);             // unchanged: no event
    EXPECT_EQ(changes, 1);

    // Its own flag hides an object whatever the page.
    start->SetVisible(false);
    EXPECT_FALSE(start->InternalVisible());
    // A rejected index or page name throws and leaves the selection where it was, which the last
    // check confirms.
    EXPECT_THROW(loading->SetSelectedIndex(2), ArgumentOutOfRangeException);
    EXPECT_THROW(loading->SetSelectedPage("nope"), ArgumentException);
    EXPECT_EQ(loading->SelectedIndex(), 0);
}

// Writes its callbacks to the caller's log so that tests can compare their order. The log is held
// by reference and has to outlive the window.
class RecordingWindow : public Window {
public:
    explicit RecordingWindow(std::vector<std::string>& log, bool modal = false) : log_(log), modalOnInit_(modal) {}

protected:
    void OnInit() override {
        log_.push_back("init");
        // The pane comes first because it gives the window its size, and centring needs that size:
        // 560 wide on a root of 720 puts x at (720 - 560) / 2 = 80.
        SetContentPane(RefCast<Component>(UIPackage::CreateObject("PatchWindow", "MessageBox")));
        Center();
        SetModal(modalOnInit_);
    }
    void OnShown() override { log_.push_back("shown"); }
    void OnHide() override { log_.push_back("hide"); }

private:
    std::vector<std::string>& log_;
    bool modalOnInit_;
};

TEST_F(UITest, WindowShowRunsInitOnceThenShownAndHideRunsOnHide) {
    AddPatchWindow();
    auto root = Root::Inst();
    std::vector<std::string> log;
    auto win = MakeRef<RecordingWindow>(log);
    win->Show();
    EXPECT_EQ(log, (std::vector<std::string>{"init", "shown"}));
    EXPECT_TRUE(win->IsShowing());
    EXPECT_EQ(win->Parent(), root.Get());
    EXPECT_EQ(win->Width(), 560);
    EXPECT_EQ(win->X(), 80);
    EXPECT_EQ(win->Y(), 460);
    EXPECT_TRUE(win->ContentPane()->GetChild("content"));

    win->Show();  // already showing: no second show
    win->Hide();
    win->Hide();
    EXPECT_EQ(log, (std::vector<std::string>{"init", "shown", "hide"}));
    EXPECT_FALSE(win->IsShowing());
    // Showing again after a hide runs OnShown once more but not OnInit, so the content pane is
    // built a single time.
    win->Show();
    EXPECT_EQ(log, (std::vector<std::string>{"init", "shown", "hide", "shown"}));

    // The reference now compares equal to null, yet the object can still be asked: IsShowing
    // answers false, while Show throws.
    win->Dispose();
    EXPECT_FALSE(win->IsShowing());
    EXPECT_TRUE(win == nullptr);
    EXPECT_THROW(win->Show(), MissingReferenceException);

    // This window was given no content pane, and Show refuses it with an exception instead of
    // putting up an empty window.
    auto empty = MakeRef<Window>();
    EXPECT_THROW(empty->Show(), InvalidOperationException);
}

TEST_F(UITest, ModalWindowPutsTheModalLayerJustBelowIt) {
    AddPatchWindow();
    // Set before a modal window is shown, since the layer's fill colour is compared with this
    // alpha further down.
    UIConfig::modalLayerColor.a = 0.8f;
    auto root = Root::Inst();
    auto layer = MakeRef<Component>();
    // An ordinary child at the bottom of the root, so the index checks below also hold when the
    // root has children that are not windows.
    root->AddChildAt(layer, 0);
    std::vector<std::string> log;
    auto plain = MakeRef<RecordingWindow>(log, false);
    auto modal = MakeRef<RecordingWindow>(log, true);
    plain->Show();
    EXPECT_FALSE(root->HasModalWindow());
    EXPECT_FALSE(root->ModalLayer());
    modal->Show();
    ASSERT_TRUE(root->HasModalWindow());
    ASSERT_TRUE(root->ModalLayer());
    // From an empty root the order is now the plain component, the plain window, the modal layer
    // and the modal window: indexes 0, 1, 2 and 3.
    EXPECT_EQ(root->GetChildIndex(*root->ModalLayer()), root->GetChildIndex(*modal) - 1);
    EXPECT_EQ(root->GetChildIndex(*modal), root->NumChildren() - 1);
    EXPECT_FLOAT_EQ(root->ModalLayer()->FillColor().a, 0.8f);
    EXPECT_EQ(root->ModalLayer()->Width(), root->Width());

    // Bringing the plain window to the top leaves the layer under the modal one.
    plain->Show();
    // Hiding and showing again can change the order of the root's children, so the check that
    // follows compares the layer with the modal window and not with a fixed index.
    plain->HideImmediately();
    plain->Show();
    EXPECT_EQ(root->GetChildIndex(*root->ModalLayer()), root->GetChildIndex(*modal) - 1);
    // The layer object outlives the last modal window: it is taken out of the tree, but ModalLayer
    // still returns it.
    modal->Hide();
    EXPECT_FALSE(root->HasModalWindow());
    EXPECT_EQ(root->ModalLayer()->Parent(), nullptr);
}

// Records load requests without answering them, so a test decides when a report arrives and in
// what order. The lists are static because the factory creates the loaders and the test has no
// chance to hand them a log.
class TestLoader : public Loader {
public:
    static inline std::vector<std::string> loads;
    static inline std::vector<Ref<Texture>> freed;

    void LoadExternal() override { loads.push_back(Url()); }
    void FreeExternal(Ref<Texture> texture) override {
        // The texture is recorded before it is moved into the base call, which disposes it. In the
        // other order the list would receive a moved-from reference.
        freed.push_back(texture);
        Loader::FreeExternal(std::move(texture));
    }
};

class LoaderTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The static lists outlive a test, so entries left by an earlier one would spoil the
        // counts and indexes checked here.
        TestLoader::loads.clear();
        TestLoader::freed.clear();
        UIObjectFactory::SetLoaderExtension<TestLoader>();
    }
    static Ref<Texture> Tex() { return MakeRef<Texture>(MakeRef<RefCounted>()); }
};

TEST_F(LoaderTest, PackagesCreateLoadersThroughTheExtension) {
    auto main = CreateMain();
    EXPECT_TRUE(RefCast<TestLoader>(main->GetChild("logo")));
    // "ui://" urls are package items, not external loads.
    EXPECT_TRUE(TestLoader::loads.empty());
}

TEST_F(LoaderTest, ReportsShowTheTextureOrFreeItWhenTheyAreStale) {
    auto loader = UIObjectFactory::NewLoader();
    loader->SetData(std::string("Atlas/Icons"));
    loader->SetUrl("icon_a");
    EXPECT_EQ(TestLoader::loads, (std::vector<std::string>{"icon_a"}));
    EXPECT_EQ(loader->DataText(), "Atlas/Icons");
    auto a = Tex();
    loader->OnExternalLoadSuccess(a);
    EXPECT_EQ(loader->CurrentTexture(), a);
    EXPECT_TRUE(TestLoader::freed.empty());

    // The url changes twice before the first report arrives: only the last request's texture is shown.
    loader->SetUrl("icon_b");
    ASSERT_EQ(TestLoader::freed.size(), 1u);
    EXPECT_EQ(TestLoader::freed[0], a);  // the shown texture goes with the old url
    EXPECT_TRUE(a->IsDisposed());
    loader->SetUrl("icon_c");
    auto b = Tex(), c = Tex();
    // A report carries no url, so the loader has to match it by order. Two requests are open: b
    // answers icon_b, which is out of date, and is freed; c answers icon_c and is shown.
    loader->OnExternalLoadSuccess(b);
    EXPECT_EQ(loader->CurrentTexture(), nullptr);
    loader->OnExternalLoadSuccess(c);
    EXPECT_EQ(loader->CurrentTexture(), c);
    EXPECT_EQ(TestLoader::freed.size(), 2u);
    EXPECT_EQ(TestLoader::freed[1], b);

    loader->SetUrl("icon_d");
    // After a failed load nothing is shown, not even c, which belonged to the url before.
    loader->OnExternalLoadFailed();
    EXPECT_TRUE(loader->LoadFailed());
    EXPECT_EQ(loader->CurrentTexture(), nullptr);
}

TEST_F(LoaderTest, CompletionAfterDisposeFreesTheTexture) {
    auto loader = UIObjectFactory::NewLoader();
    loader->SetUrl("Assets/Textures/banner");
    loader->Dispose();
    EXPECT_TRUE(loader == nullptr);
    auto t = Tex();
    // The request was still open when the loader was disposed. Its late report does not throw; the
    // texture goes straight to FreeExternal, as there is no longer a loader to own it.
    loader->OnExternalLoadSuccess(t);
    ASSERT_EQ(TestLoader::freed.size(), 1u);
    EXPECT_EQ(TestLoader::freed[0], t);
    EXPECT_TRUE(t->IsDisposed());
    EXPECT_EQ(loader->CurrentTexture(), nullptr);
    loader->SetUrl("other");  // a disposed loader starts no load
    EXPECT_EQ(TestLoader::loads.size(), 1u);

    // Data that is not text is a cast error.
    auto bad = UIObjectFactory::NewLoader();
    // SetData accepts a value of another type without complaint; the type is checked when DataText
    // reads it as a string.
    bad->SetData(42);
    EXPECT_THROW(bad->DataText(), InvalidCastException);
}

// Each toolkit curve at a point where it differs from its neighbours, and its exact ends.
TEST(UIEase, EachCurveHasItsShapeAndEndsExactly) {
    struct Case {
        EaseType type;
        float t, expected;
    };
    // The in-out curves are sampled at 0.25 because they all pass through 0.5 at the midpoint and
    // could not be told apart there. QuadInOut gives 2 * 0.25 * 0.25 = 0.125, CubicInOut 4 * 0.25
    // cubed = 0.0625. The back curves leave the range 0 to 1, hence the negative values and the
    // one above 1.
    const Case cases[] = {
        {EaseType::Linear, 0.3f, 0.3f},          {EaseType::SineIn, 0.5f, 0.29289f},
        {EaseType::SineOut, 0.5f, 0.70711f},     {EaseType::SineInOut, 0.25f, 0.14645f},
        {EaseType::QuadIn, 0.5f, 0.25f},         {EaseType::QuadOut, 0.5f, 0.75f},
        {EaseType::QuadInOut, 0.25f, 0.125f},    {EaseType::CubicIn, 0.5f, 0.125f},
        {EaseType::CubicOut, 0.5f, 0.875f},      {EaseType::CubicInOut, 0.25f, 0.0625f},
        {EaseType::BackIn, 0.5f, -0.08770f},     {EaseType::BackOut, 0.5f, 1.08770f},
        {EaseType::BackInOut, 0.25f, -0.09968f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rt::EnumName(c.type));
        EXPECT_NEAR(Ease(c.type, c.t), c.expected, 1e-4f);
        EXPECT_EQ(Ease(c.type, 0.0f), 0.0f);
        EXPECT_EQ(Ease(c.type, 1.0f), 1.0f);
        EXPECT_EQ(Ease(c.type, 1.5f), 1.0f) << "progress past the end is clamped";
    }
}

TEST_F(UITest, ScaleTweenRunsInUnscaledTimeAndCompletesOnce) {
    auto obj = MakeRef<Component>();
    obj->SetScale(0.8f, 0.8f);
    obj->SetPivot(0.5f, 0.5f);
    engine::Time::SetTimeScale(0);  // UI animation ignores game time
    int done = 0;
    obj->TweenScale({1, 1}, 0.3f, EaseType::BackOut)->OnComplete([&] { ++done; });
    // Starting the tween does not touch the scale; the first change comes with a step.
    EXPECT_FLOAT_EQ(obj->ScaleX(), 0.8f);
    float peak = 0;
    for (int i = 0; i < 2; ++i) {
        Step(0.1f);
        peak = std::max(peak, obj->ScaleX());
        EXPECT_EQ(done, 0);
    }
    // After 0.2 of 0.3 seconds the curve stands at about 1.089, so the scale is 0.8 + 0.2 * 1.089,
    // or about 1.018.
    EXPECT_GT(peak, 1.0f);  // back-out overshoots before settling
    Step(0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(obj->ScaleX(), 1);
    EXPECT_FLOAT_EQ(obj->ScaleY(), 1);
    // Two frames past the end show that the completion callback does not run again and that the
    // finished tween has left the active list.
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Tweener::ActiveCount(), 0);
}

TEST_F(UITest, TweenOfADisposedTargetStopsWithoutCompleting) {
    auto obj = MakeRef<Component>();
    obj->SetScale(0.1f, 0.1f);
    int done = 0;
    auto t = obj->TweenScale({1, 1}, 0.3f, EaseType::Linear);
    t->OnComplete([&] { ++done; });
    Step(0.1f);
    // One third of the way from 0.1 to 1: 0.1 + 0.9 / 3 = 0.4.
    EXPECT_NEAR(obj->ScaleX(), 0.4f, 1e-5);
    obj->Dispose();
    Step(0.1f);
    // Together these steps run well past the 0.3 seconds, so a tween that was still alive would
    // have completed by now.
    Step(0.3f);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(t->IsKilled());
    EXPECT_EQ(Tweener::ActiveCount(), 0);
    EXPECT_THROW(obj->TweenScale({1, 1}, 0.3f), MissingReferenceException);
}

TEST_F(UITest, RootScalesTheDesignResolutionToTheScreen) {
    engine::Screen::SetResolution(1080, 2340);
    auto root = Root::Inst();
    root->SetContentScaleFactor(720, 1280, ScreenMatchMode::MatchWidthOrHeight);
    // The smaller of the two ratios wins: 1080 / 720 = 1.5 against 2340 / 1280, about 1.83. The
    // root is then 2340 / 1.5 = 1560 high in design units.
    EXPECT_FLOAT_EQ(root->ContentScaleFactor(), 1.5f);
    EXPECT_FLOAT_EQ(root->StageHeight(), 2340);
    EXPECT_FLOAT_EQ(root->Width(), 720);
    EXPECT_FLOAT_EQ(root->Height(), 1560);
    // A new resolution reaches the root with the next frame; wide: the height decides.
    engine::Screen::SetResolution(2560, 1280);
    Step(0.016f);
    EXPECT_FLOAT_EQ(root->ContentScaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(root->Width(), 2560);

    // Layers as the window framework builds them: added at an index, sized to the root.
    engine::Screen::SetResolution(1080, 2340);
    // Applies the new resolution at once, without a frame. The layers below copy the root's size
    // and would otherwise take the one from the wide screen.
    Root::SyncStage();
    const char* names[] = {"Hidden", "Low", "Mid", "High"};
    for (int i = 0; i < 4; ++i) {
        auto layer = MakeRef<Component>();
        layer->SetSceneObjectName(names[i]);
        // An index equal to the number of children appends, so the layers go in as 0 to 3. An
        // index past the end, such as 9 below, throws.
        root->AddChildAt(layer, i);
        layer->MakeFullScreen();
        EXPECT_EQ(layer->Height(), 1560);
    }
    EXPECT_EQ(root->GetChildAt(3)->SceneObjectName(), "High");
    EXPECT_THROW(root->AddChildAt(MakeRef<Component>(), 9), ArgumentOutOfRangeException);
    auto high = RefCast<Component>(root->GetChildAt(3));
    EXPECT_THROW(high->AddChild(root), ArgumentException);  // no cycles in the tree
}

TEST_F(UITest, DisposedObjectsCompareEqualToNoneAndHaveRuntimeTypes) {
    auto main = CreateMain();
    auto tips = main->GetChild("tips");
    // Put under the root so that disposing can be seen to detach it: the root must end with no
    // children.
    Root::Inst()->AddChild(main);
    EXPECT_EQ(tips->GetType(), rt::TypeOf<TextField>());
    EXPECT_EQ(main->GetChild("n72")->GetType()->FullName(), "vorn.ui.Button");
    EXPECT_TRUE(rt::TypeOf<Button>()->IsSubclassOf(rt::TypeOf<Component>()));
    EXPECT_TRUE(rt::TypeOf<Window>()->IsSubclassOf(rt::TypeOf<Object>()));

    main->Dispose();
    EXPECT_TRUE(main == nullptr);
    EXPECT_TRUE(tips == nullptr);  // children go with their component
    EXPECT_EQ(main->Parent(), nullptr);
    EXPECT_EQ(Root::Inst()->NumChildren(), 0);
    EXPECT_EQ(tips->Name(), "tips");  // plain fields stay readable
    // Reading a plain field of a disposed object works, but changing its children throws.
    EXPECT_THROW(main->AddChild(MakeRef<Graph>()), MissingReferenceException);
}

}  // namespace
}  // namespace vorn::ui::testing
