/*
 * Holds an asynchronous scene load at a chosen progress and checks what the load reports until the
 * hold is released. The hold is global state apart from the load operation: it can be set before a
 * load starts and changed while it runs. It works beside the operation's own activation switch,
 * and both must allow activation before the new scene replaces the old one.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoadHold.h"
#include "platform/engine/SceneManager.h"
#include "tests/common/EngineFixture.h"

using namespace vorn;
using namespace vorn::engine;

namespace {

class SceneLoadHoldTest : public test::EngineFixture {
protected:
    void PrepareApp() override {
        WriteAppFile("app.json", R"({ "scenes": ["Start", "Game"] })");
        WriteAppFile("Scenes/Start.scene.json", R"({ "objects": [ { "name": "Title" } ] })");
        WriteAppFile("Scenes/Game.scene.json", R"({ "objects": [ { "name": "Level" } ] })");
    }
};

TEST_F(SceneLoadHoldTest, HeldLoadReportsTheHeldProgressAndWaitsForRelease) {
    SceneManager::LoadScene("Start");
    int loaded = 0;
    // Added after Start has loaded, so the counter sees just the activation of Game.
    SceneManager::SceneLoaded().Add([&](Scene&) { ++loaded; });

    SceneLoadHold::Hold(0.3f);
    auto op = SceneManager::LoadSceneAsync("Game");  // activation allowed: only the hold keeps it
    ASSERT_TRUE(op.Get());
    std::vector<float> seen;
    // The values go up, down and past the limit: 0.2 after 0.5 still reports 0.5, and 5.0 is cut
    // to 0.9.
    for (float hold : {0.3f, 0.5f, 0.2f, 5.0f}) {
        SceneLoadHold::Hold(hold);
        Step(3);
        seen.push_back(op->Progress());
    }
    EXPECT_EQ(seen, (std::vector<float>{0.3f, 0.5f, 0.5f, 0.9f})) << "never falls, never past 0.9";
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Start");

    SceneLoadHold::Release();
    EXPECT_FALSE(SceneLoadHold::Held());
    Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Game");
}

TEST_F(SceneLoadHoldTest, ReleasedHoldLeavesActivationToTheLoad) {
    // NaN counts as a hold at 0. That differs from no hold, for which Held() tests false.
    SceneLoadHold::Hold(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(SceneLoadHold::Held(), 0.0f);
    auto op = SceneManager::LoadSceneAsync(1);
    op->SetAllowSceneActivation(false);
    Step(2);
    EXPECT_EQ(op->Progress(), 0.0f);
    SceneLoadHold::Release();
    Step(2);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone()) << "still waits for its own activation switch";
    op->SetAllowSceneActivation(true);
    Step();
    EXPECT_TRUE(op->IsDone());
    // A reset (between tests) releases a hold left behind.
    SceneLoadHold::Hold(0.5f);
    Engine::Reset();
    EXPECT_FALSE(SceneLoadHold::Held());
}

}  // namespace
