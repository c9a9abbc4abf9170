// Scene loading with smoothed progress, stepped frame by frame.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/SceneLoadHold.h"
#include "platform/engine/SceneManager.h"
#include "platform/rt/Time.h"
#include "services/LoadingManager.h"
#include "tests/common/EngineFixture.h"

namespace VornServicesTests {
namespace {

using namespace VornGame::Core;
using vorn::engine::LogType;
using vorn::engine::SceneLoadHold;
using vorn::engine::SceneManager;
using vorn::engine::Time;

struct Entry {
    std::string what;  // "start", "progress", "end", "loaded:<scene>"
    float value = 0;
    int frame = 0;
    std::string activeScene;  // when it happened
};

class LoadingManagerTest : public vorn::test::EngineFixture {
protected:
    void PrepareApp() override {
        WriteAppFile("app.json", R"({"scenes": ["Start", "Game", "Broken"]})");
        WriteAppFile("Scenes/Start.scene.json", R"({"objects": [{"name": "Title"}]})");
        WriteAppFile("Scenes/Game.scene.json", R"({"objects": [{"name": "Board"}]})");
        WriteAppFile("Scenes/Broken.scene.json", R"({"objects": [{"name": )");
    }
    void SetUp() override {
        EngineFixture::SetUp();
        SceneManager::LoadScene("Start");
        auto note = [this](std::string what, float value = 0) {
            entries.push_back({std::move(what), value, Time::FrameCount(), SceneManager::GetActiveScene()->Name()});
        };
        LoadingManager::LoadStartEvent.Add([note] { note("start"); });
        LoadingManager::LoadEndEvent.Add([note] { note("end"); });
        LoadingManager::LoadProcessEvent.Add([note](float p) { note("progress", p); });
        SceneManager::SceneLoaded().Add([note](vorn::engine::Scene& scene) { note("loaded:" + scene.Name()); });
        manager = LoadingManager::Instance();
        Step();  // its first frame: the scene-loaded handler joins
    }

    std::vector<float> Progress() const {
        std::vector<float> out;
        for (const auto& e : entries)
            if (e.what == "progress") out.push_back(e.value);
        return out;
    }
    std::vector<std::string> Milestones() const {
        std::vector<std::string> out;
        for (const auto& e : entries)
            if (e.what != "progress") out.push_back(e.what);
        return out;
    }
    const Entry* Find(const std::string& what) const {
        for (const auto& e : entries)
            if (e.what == what) return &e;
        return nullptr;
    }

    std::vector<Entry> entries;
    vorn::Ref<LoadingManager> manager;
};

TEST_F(LoadingManagerTest, ProgressRisesByAHundredthAndTheSceneActivatesOnlyAtOne) {
    manager->LoadScene("Game");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].what, "start") << "raised inside the call";
    ASSERT_TRUE(StepUntil([&] { return Find("end"); }, 300));
    Step(5);

    EXPECT_EQ(Milestones(), (std::vector<std::string>{"start", "loaded:Game", "end"}));
    const std::vector<float> progress = Progress();
    ASSERT_EQ(progress.size(), 101u) << "an instant load still takes 100 frames after the first pass";
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_FLOAT_EQ(progress[i], static_cast<float>(i) / 100);
    for (const auto& e : entries) {
        if (e.what != "progress") continue;
        EXPECT_EQ(e.activeScene, "Start") << "activated before 1.00 was shown";
    }
    const Entry& last = entries[entries.size() - 3];
    ASSERT_EQ(last.what, "progress");
    EXPECT_EQ(Find("loaded:Game")->frame, last.frame + 1) << "activation follows the pass that showed 1.00";
    EXPECT_EQ(Find("end")->frame, Find("loaded:Game")->frame);
}

TEST_F(LoadingManagerTest, AHeldLoadRepeatsItsProgressUntilReleased) {
    SceneLoadHold::Hold(0.5f);
    manager->LoadScene(1);
    Step(120);
    std::vector<float> progress = Progress();
    ASSERT_EQ(progress.size(), 121u) << "an event every frame, also without a change";
    EXPECT_FLOAT_EQ(progress[50], 0.5f);
    for (std::size_t i = 51; i < progress.size(); ++i) ASSERT_FLOAT_EQ(progress[i], 0.5f) << i;
    EXPECT_FALSE(Find("loaded:Game"));

    SceneLoadHold::Release();
    ASSERT_TRUE(StepUntil([&] { return Find("end"); }, 200));
    progress = Progress();
    for (std::size_t i = 1; i < progress.size(); ++i) {
        ASSERT_GE(progress[i], progress[i - 1]) << "never falls";
        ASSERT_LE(progress[i] - progress[i - 1], 0.0101f) << "climbs by a hundredth";
    }
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
}

TEST_F(LoadingManagerTest, InvalidRequestsRaiseNothing) {
    struct Case {
        const char* label;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"-1", [&] { manager->LoadScene(-1); }},
        {"count", [&] { manager->LoadScene(SceneManager::SceneCountInBuildSettings()); }},
        {"empty", [&] { manager->LoadScene(""); }},
        {"null", [&] { manager->LoadScene(std::optional<std::string>()); }},
        {"unknown", [&] { manager->LoadScene("Nowhere"); }},
    };
    for (const Case& c : cases) {
        c.call();
        Step(3);
        EXPECT_TRUE(entries.empty()) << c.label;
    }
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Start");
    EXPECT_TRUE(Logged(LogType::Error, "'Nowhere' is not in the build list"));
}

TEST_F(LoadingManagerTest, TheHandlerComparesWithTheLatestRequestOnly) {
    manager->LoadScene("Game");
    manager->LoadScene(0);  // queued behind it in the engine; from now on the handler compares by index
    ASSERT_TRUE(StepUntil([&] { return Find("end"); }, 400));
    EXPECT_EQ(Milestones(), (std::vector<std::string>{"start", "start", "loaded:Game", "loaded:Start", "end"}));

    // A scene loaded by other code counts when it matches the last request.
    entries.clear();
    SceneManager::LoadScene("Game");
    SceneManager::LoadScene("Start");
    EXPECT_EQ(Milestones(), (std::vector<std::string>{"loaded:Game", "loaded:Start", "end"}));
}

TEST_F(LoadingManagerTest, AFailedLoadEndsTheRoutineWithAnError) {
    manager->LoadScene("Broken");
    Step(20);
    const std::size_t seen = Progress().size();
    Step(20);
    EXPECT_EQ(Progress().size(), seen) << "no events after the failure";
    EXPECT_LT(seen, 5u);
    EXPECT_EQ(Milestones(), std::vector<std::string>{"start"});
    EXPECT_TRUE(Logged(LogType::Error, "the scene 'Broken' failed to load"));
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Start");

    manager->LoadScene("Game");
    EXPECT_TRUE(StepUntil([&] { return Find("end"); }, 300)) << "the next load works";
}

TEST_F(LoadingManagerTest, DestroyingTheManagerRemovesItsSceneLoadedHandler) {
    manager->LoadScene(1);
    ASSERT_TRUE(StepUntil([&] { return Find("end"); }, 300));
    const std::size_t handlers = SceneManager::SceneLoaded().Count();
    vorn::engine::Object::DestroyImmediate(manager->GetSceneObject());
    manager = nullptr;
    EXPECT_EQ(SceneManager::SceneLoaded().Count(), handlers - 1);
    entries.clear();
    SceneManager::LoadScene(1);  // the last request's scene
    EXPECT_EQ(Milestones(), std::vector<std::string>{"loaded:Game"});
}

// A manager that goes mid-load must not leave its load held back: loads run one after another, so every later
// load would wait behind it.
struct StopCase {
    const char* label;
    std::function<void(LoadingManager&)> stop;
};

class LoadingManagerStopTest : public LoadingManagerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(LoadingManagerStopTest, ALoadWhoseManagerWentMidwayFinishesAndLaterLoadsComplete) {
    manager->LoadScene("Game");
    Step(10);
    ASSERT_FALSE(Find("loaded:Game"));
    ASSERT_GT(Progress().size(), 5u);
    ASSERT_LT(Progress().back(), 1.0f) << "still loading";

    GetParam().stop(*manager);
    manager = nullptr;
    Step();  // a deferred destruction happens at the end of this frame
    const std::size_t shown = Progress().size();
    vorn::Ref<vorn::engine::SceneLoadOperation> later = SceneManager::LoadSceneAsync("Start");
    ASSERT_TRUE(later);
    ASSERT_TRUE(StepUntil([&] { return later->IsDone(); }, 10)) << "the later load waited behind the held one";

    EXPECT_EQ(Progress().size(), shown) << "no events after the routine stopped";
    EXPECT_TRUE(Find("loaded:Game")) << "the load in progress finished first";
    ASSERT_TRUE(later->LoadedScene());
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Start");
}

INSTANTIATE_TEST_SUITE_P(
    Stops, LoadingManagerStopTest,
    ::testing::Values(StopCase{"ObjectDestroyedNow",
                               [](LoadingManager& m) { vorn::engine::Object::DestroyImmediate(m.GetSceneObject()); }},
                      StopCase{"ManagerDestroyedAtFrameEnd",
                               [](LoadingManager& m) { vorn::engine::Object::Destroy(&m); }},
                      StopCase{"ObjectDeactivated", [](LoadingManager& m) { m.GetSceneObject()->SetActive(false); }}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace VornServicesTests
