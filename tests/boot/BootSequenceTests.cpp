// The start-up sequence as the player runs it: the start-up scene, the real
// patch window, the demo content and the built hot-update module.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "boot/EventDefines.h"
#include "boot/PatchFlow.h"
#include "kernel/EntitySystems.h"
#include "kernel/EttScene.h"
#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/Logger.h"
#include "kernel/ObjectPool.h"
#include "kernel/Root.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/Application.h"
#include "platform/l10n/Localization.h"
#include "platform/ui/UIPackage.h"
#include "services/AssetManager.h"
#include "tests/boot/BootTestSupport.h"
#include "windows/PUIComponent.h"
#include "windows/PUIEventSystem.h"
#include "windows/PUIHelper.h"
#include "windows/PUIManager.h"

namespace VornBootTests {

using vorn::engine::LogType;
namespace Loader = VornGame::Loader;

// Which singletons still exist when Root disposes the Process scene during World::Close: World destroys
// newest first, so exactly those added before Root are there.
class OrderProbe : public VornGame::Entity, public VornGame::IAwake, public VornGame::IDestroy {
    VORN_CLASS(OrderProbe, VornGame::Entity)
public:
    static inline std::map<std::string, bool> aliveAtDispose;
};

class OrderProbeDestroySystem : public VornGame::DestroySystem<OrderProbe> {
    VORN_CLASS(OrderProbeDestroySystem, VornGame::DestroySystem<OrderProbe>)
protected:
    void Destroy(OrderProbe&) override;
};

VORN_TYPE(OrderProbe);
VORN_TYPE(OrderProbeDestroySystem);

std::map<std::string, bool> AliveSingletons() {
    using namespace VornGame;
    return {{"EventSystem", EventSystem::Instance() != nullptr},
            {"TimeInfo", TimeInfo::Instance() != nullptr},
            {"Logger", Logger::Instance() != nullptr},
            {"ObjectPool", ObjectPool::Instance() != nullptr},
            {"IdGenerator", IdGenerator::Instance() != nullptr},
            {"Root", Root::Instance() != nullptr},
            {"AssetManager", Core::AssetManager::Instance() != nullptr},
            {"PUIManager", Loader::PUIManager::Instance() != nullptr},
            {"PUIEventSystem", Loader::PUIEventSystem::Instance() != nullptr},
            {"PatchFlow", Loader::PatchFlow::Instance() != nullptr}};
}

void OrderProbeDestroySystem::Destroy(OrderProbe&) { OrderProbe::aliveAtDispose = AliveSingletons(); }

class BootTest : public BootFixture {};

TEST_F(BootTest, OfflineBootAddsTheSingletonsInOrderAndStartsTheModule) {
    LoadStartScene();
    Step(1);
    // The first frame runs the synchronous part: every singleton exists, the patch window is open.
    for (const auto& [name, alive] : AliveSingletons()) EXPECT_TRUE(alive) << name;
    ASSERT_TRUE(StepUntilHandedOver());
    EXPECT_TRUE(Logged(LogType::Log, "VornGame.Hotfix started"));
    EXPECT_TRUE(Logged(LogType::Log, "资源系统运行模式：Offline"));
    EXPECT_TRUE(Loader::PatchFlow::Instance()->isDone);
    EXPECT_EQ(ChildText("version"), "v 1.0.0.1");
    EXPECT_EQ(ChildText("tips"), "Loading...");
    // useBuildinAssets: PatchDone came during Run, so the second table load read the same package.
    EXPECT_EQ(vorn::l10n::LocalizationManager::CurrentLanguage(), "English");
    ASSERT_TRUE(vorn::l10n::LocalizationManager::Source());

    VornGame::EventSystem::TypeMap probeTypes{
        {"VornBootTests.OrderProbe", vorn::rt::TypeOf<OrderProbe>()},
        {"VornBootTests.OrderProbeDestroySystem", vorn::rt::TypeOf<OrderProbeDestroySystem>()}};
    VornGame::EventSystem::Instance()->Add(probeTypes);
    VornGame::Root::Instance()->Scene()->AddChild<OrderProbe>();
    VornGame::World::Close();
    const std::map<std::string, bool> expected{
        {"EventSystem", true},     {"TimeInfo", true},  {"Logger", true},        {"ObjectPool", true},
        {"IdGenerator", true},     {"Root", true},      {"AssetManager", false}, {"PUIManager", false},
        {"PUIEventSystem", false}, {"PatchFlow", false}};
    EXPECT_EQ(OrderProbe::aliveAtDispose, expected);
}

// isEnglish on and off: the branch and the font are set by the first stage, the language only after the
// second table load; the health advice shows in Chinese only.
class BootLanguageTest : public BootFixture, public ::testing::WithParamInterface<bool> {
protected:
    void PrepareApp() override {
        settings.isEnglish = GetParam();
        BootFixture::PrepareApp();
    }
};

TEST_P(BootLanguageTest, BranchFontAndLanguage) {
    const bool english = GetParam();
    vorn::l10n::LocalizationManager::SetCurrentLanguage("not set yet");
    LoadStartScene();
    Step(1);
    EXPECT_EQ(vorn::ui::UIPackage::Branch(), english ? "en" : "zh-CN");
    EXPECT_EQ(vorn::ui::UIConfig::defaultFont, english ? "HVD Fonts - MikadoBlack" : "GameFontCN");
    EXPECT_FLOAT_EQ(vorn::ui::UIConfig::modalLayerColor.a, 0.8f);
    EXPECT_EQ(vorn::l10n::LocalizationManager::CurrentLanguage(), "not set yet");
    ASSERT_TRUE(StepUntilHandedOver());
    EXPECT_EQ(vorn::l10n::LocalizationManager::CurrentLanguage(), english ? "English" : "Chinese");
    auto healthTips = WindowView()->GetChild("n71");
    ASSERT_TRUE(healthTips);
    EXPECT_EQ(healthTips->Visible(), !english);
    EXPECT_EQ(WindowView()->GetController("channel")->SelectedIndex(), 0);  // channel "google"
    // The string table of the branch is installed: a new object takes its texts.
    auto fresh = vorn::ui::UIPackage::CreateObject("PatchWindow", "MessageBox");
    auto* pane = dynamic_cast<vorn::ui::Component*>(fresh.Get());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetChild("button_ok")->Text(), english ? "OK" : "确定");
    fresh->Dispose();
}

INSTANTIATE_TEST_SUITE_P(Languages, BootLanguageTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

// The first initialisation finds no built-in package: the flow reports InitializeFailed (no window can
// open without content), the sequence waits at its patch step, and the retry that OK sends leads to the
// module's start, without a second window.
class BootRetryTest : public BootFixture {
protected:
    void PrepareApp() override {
        packAtStart = false;
        BootFixture::PrepareApp();
    }
};

TEST_F(BootRetryTest, FailedFirstInitialisationThenOkStartsTheModule) {
    int failed = 0, succeeded = 0;
    vorn::bus::ListenerGroup group;
    group.AddListener<PatchEventDefine::InitializeFailed>([&](vorn::bus::Message&) { ++failed; });
    group.AddListener<PatchEventDefine::InitializeSuccess>([&](vorn::bus::Message&) { ++succeeded; });
    vorn::l10n::LocalizationManager::SetCurrentLanguage("not set yet");
    LoadStartScene();
    ASSERT_TRUE(StepUntil([&] { return failed == 1; }, 120));
    Step(30);
    EXPECT_FALSE(Loader::Boot::HandedOver());
    EXPECT_FALSE(Loader::PatchFlow::Instance()->isDone);
    EXPECT_EQ(vorn::l10n::LocalizationManager::CurrentLanguage(), "not set yet");
    EXPECT_FALSE(WindowView());

    PackBuiltin();
    UserEventDefine::UserTryInitialize::SendEventMessage();  // what the failure box's OK sends
    ASSERT_TRUE(StepUntilHandedOver()) << [&] {
        std::string all;
        for (const auto& e : logs) all += e.text + "\n";
        return all;
    }();
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(vorn::l10n::LocalizationManager::CurrentLanguage(), "English");
    EXPECT_TRUE(Logged(LogType::Log, "VornGame.Hotfix started"));
    EXPECT_EQ(Loader::PUIEventSystem::Instance()->GetLayer(Loader::PUILayer::High)->NumChildren(), 0);
}

// A missing GlobalSetting ends the sequence where the first setting is read: nothing after it runs.
TEST_F(BootTest, MissingGlobalSettingEndsTheSequence) {
    std::filesystem::remove(appDir / "Resources" / "GlobalSetting.asset.json");
    LoadStartScene();
    Step(30);
    EXPECT_NE(VornGame::Root::Instance(), nullptr);
    EXPECT_EQ(VornGame::Core::AssetManager::Instance(), nullptr);
    EXPECT_EQ(Loader::PatchFlow::Instance(), nullptr);
    EXPECT_FALSE(Loader::Boot::HandedOver());
}

}  // namespace VornBootTests
