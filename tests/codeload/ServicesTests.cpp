// The analytics facade, the localisation hook over the content, and the splash skip.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "boot/AnalyticsHelper.h"
#include "boot/AppUtils.h"
#include "boot/LocalizationBundleLoader.h"
#include "boot/SkipSplashLogo.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/Application.h"
#include "platform/engine/SplashScreen.h"
#include "tests/codeload/CodeLoadFixture.h"

using namespace CodeLoadTests;
using vorn::analytics::Analytics;

namespace {

class AnalyticsTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Analytics::Reset();
    }
    void TearDown() override {
        Analytics::Reset();
        EngineFixture::TearDown();
    }
    std::vector<nlohmann::json> Lines() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(Analytics::LogFile());
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(AnalyticsTest, InitializeWritesTheUserPropertiesOnceOrEachTime) {
    vorn::engine::Application::SetVersion("1.0.0");
    VornGame::Loader::AnalyticsHelper::Initialize();
    Analytics::Flush();
    const auto first = Analytics::UserProperties();
    vorn::engine::Application::SetVersion("1.1.0");
    VornGame::Loader::AnalyticsHelper::Initialize();
    Analytics::Flush();

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 12u);
    const std::vector<std::pair<std::string, std::string>> expected = {{"user_setOnce", "gt_first_time"},
                                                                       {"user_set", "gt_latest_time"},
                                                                       {"user_setOnce", "channel"},
                                                                       {"user_setOnce", "initial_version"},
                                                                       {"user_set", "current_version"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i]["type"], expected[i].first) << i;
        EXPECT_TRUE(lines[i]["properties"].contains(expected[i].second)) << i;
        EXPECT_EQ(lines[i]["properties"].size(), 1u) << i;
    }
    EXPECT_EQ(lines[2]["properties"]["channel"], "google");
    EXPECT_EQ(lines[5]["type"], "auto_track");
    EXPECT_EQ(lines[5]["flags"], 51);
    EXPECT_EQ(lines[5]["events"], nlohmann::json({"AppStart", "AppEnd", "AppCrash", "AppInstall"}));

    // Set-once values stay from the first call, set values follow the latest.
    const auto profile = Analytics::UserProperties();
    EXPECT_EQ(profile["gt_first_time"], first["gt_first_time"]);
    EXPECT_EQ(profile["initial_version"], "1.0.0");
    EXPECT_EQ(profile["current_version"], "1.1.0");
    EXPECT_EQ(profile["channel"], "google");
    EXPECT_EQ(lines[10]["properties"]["current_version"], "1.1.0");
    EXPECT_EQ(VornGame::Loader::AppUtils::AppVersion(), "1.1.0");
}

TEST_F(AnalyticsTest, EventsLoginAndAddsReachTheFileOnFlush) {
    VornGame::Loader::AnalyticsHelper::Login("player-7");
    VornGame::Loader::AnalyticsHelper::UserAdd({{"coins", 5}});
    VornGame::Loader::AnalyticsHelper::UserAdd({{"coins", 2}});
    VornGame::Loader::AnalyticsHelper::TrackStart();
    VornGame::Loader::AnalyticsHelper::Track("level_up", {{"level", 3}});
    Step(30, 0.05f);                                              // 1.5 s of real time
    EXPECT_FALSE(std::filesystem::exists(Analytics::LogFile()));  // queued until a flush
    VornGame::Loader::AnalyticsHelper::TrackEnd();

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]["type"], "login");
    for (const auto& line : lines) EXPECT_EQ(line["account_id"], "player-7");
    EXPECT_EQ(lines[3]["event"], Analytics::AppStartEvent);
    EXPECT_EQ(lines[4]["properties"]["level"], 3);
    EXPECT_EQ(lines[5]["event"], Analytics::AppEndEvent);
    EXPECT_NEAR(lines[5]["properties"]["#duration"].get<double>(), 1.5, 1e-3);
    EXPECT_EQ(Analytics::UserProperties()["coins"], 7);
    EXPECT_THROW(Analytics::UserAdd({{"coins", "many"}}), vorn::ArgumentException);
    EXPECT_THROW(Analytics::Flush("../escape"), vorn::ArgumentException);
}

class LocalizationTest : public CodeLoadFixture {};

TEST_F(LocalizationTest, TheHookServesTheTableFromTheContent) {
    using vorn::l10n::LocalizationManager;
    BuildStandardPackage();
    InitializeOffline();
    auto loader = vorn::MakeRef<VornGame::Loader::LocalizationBundleLoader>();
    LocalizationManager::AddBundleResourceManager(loader);
    // Before the table is loaded the hook fails, and the library answers nothing.
    EXPECT_THROW(loader->LoadFromBundle("Languages", vorn::rt::TypeOf<vorn::l10n::LanguageSourceAsset>()),
                 vorn::InvalidOperationException);
    EXPECT_EQ(LocalizationManager::GetTranslation("Start"), std::nullopt);
    EXPECT_TRUE(Logged(vorn::engine::LogType::Warning, "not loaded"));

    Complete(VornGame::Loader::LocalizationBundleLoader::LoadSettings());
    LocalizationManager::SetCurrentLanguage("Chinese");
    EXPECT_EQ(LocalizationManager::GetTranslation("Start"), "开始游戏");
    EXPECT_EQ(LocalizationManager::GetTranslation("Loading", "English"), "Loading...");
    EXPECT_EQ(LocalizationManager::GetTranslation("Nope"), std::nullopt);
    // Whatever is asked for, the one loaded table.
    auto a = loader->LoadFromBundle("Languages", vorn::rt::TypeOf<vorn::l10n::LanguageSourceAsset>());
    auto b = loader->LoadFromBundle("anything/else", nullptr);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a.Get(), LocalizationManager::Source().Get());
}

TEST(SkipSplashLogoTest, TheStartupHookStopsTheSplashAtOnceFromAWorker) {
    using vorn::engine::SplashScreen;
    SplashScreen::Reset();
    SplashScreen::Begin();
    EXPECT_FALSE(SplashScreen::IsFinished());
    vorn::engine::StartupHooks::Run(vorn::engine::StartupPhase::BeforeSplashScreen);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!SplashScreen::WasStopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(SplashScreen::WasStopped());
    EXPECT_EQ(SplashScreen::StopBehavior(), vorn::engine::SplashStopBehavior::StopImmediate);
    EXPECT_TRUE(SplashScreen::IsFinished());
    SplashScreen::Reset();
}

}  // namespace
