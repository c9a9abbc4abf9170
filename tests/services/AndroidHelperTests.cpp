// Java calls through the bridge: the order of handles, their release on failure, and nothing off Android.

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/java/JavaBridge.h"
#include "services/AndroidHelper.h"

namespace {

using vorn::engine::Application;
using vorn::engine::RuntimePlatform;
using vorn::java::RecordingBridge;
using VornGame::Core::AndroidHelper;

constexpr const char* kPlayer = "org.vorngame.engine.PlayerActivity";

class AndroidHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        vorn::engine::Engine::Reset();
        bridge = std::make_shared<RecordingBridge>();
        bridge->classes = {kPlayer, "com.example.Sdk"};
        vorn::java::SetBridge(bridge);
        Application::SetPlatform(RuntimePlatform::Android);
    }
    void TearDown() override { vorn::engine::Engine::Reset(); }

    std::vector<std::string> Ops() const {
        std::vector<std::string> out;
        for (auto& c : bridge->calls) out.push_back(c.op + " " + c.target + (c.name.empty() ? "" : " " + c.name));
        return out;
    }

    std::shared_ptr<RecordingBridge> bridge;
};

TEST_F(AndroidHelperTest, ActivityCallTakesTheCurrentActivityAndReleasesBoth) {
    bridge->objectFields = {std::string(kPlayer) + ".currentActivity"};
    AndroidHelper::EngineCallAndroid("share", {"text", 3, std::int64_t{4}, 1.5, true});
    const std::string activity = std::string(kPlayer) + ".currentActivity";
    EXPECT_EQ(Ops(), (std::vector<std::string>{
                         "FindClass " + std::string(kPlayer) + " " + kPlayer,
                         "GetStatic " + std::string(kPlayer) + " currentActivity",
                         "Call " + activity + " share",
                         "Release " + activity,
                         "Release " + std::string(kPlayer),
                     }));
    const auto& call = bridge->calls[2];
    EXPECT_EQ(call.args, (std::vector<vorn::java::Value>{std::string("text"), 3, std::int64_t{4}, 1.5, true}));
    EXPECT_EQ(bridge->LiveHandles(), 0u);
}

TEST_F(AndroidHelperTest, NoActivityCallsNothing) {
    AndroidHelper::EngineCallAndroid("share");
    EXPECT_EQ(Ops().size(), 3u);  // find, read the null field, release the class
    EXPECT_EQ(bridge->calls.back().op, "Release");
    EXPECT_EQ(bridge->LiveHandles(), 0u);
}

TEST_F(AndroidHelperTest, StaticCallsReturnResultsAndReleaseOnFailure) {
    bridge->results["count"] = std::int32_t{7};
    bridge->results["name"] = std::string("sdk");
    EXPECT_EQ(AndroidHelper::CallAndroidStatic<std::int32_t>("com.example.Sdk", "count", {1}), 7);
    EXPECT_EQ(AndroidHelper::CallAndroidStatic<std::string>("com.example.Sdk", "name"), "sdk");
    EXPECT_EQ(bridge->calls[1].result, vorn::java::ResultKind::Int);
    EXPECT_THROW(AndroidHelper::CallAndroidStatic<bool>("com.example.Sdk", "count"), vorn::InvalidCastException);

    bridge->failing = {"boom"};
    EXPECT_THROW(AndroidHelper::CallAndroidStatic("com.example.Sdk", "boom"), vorn::InvalidOperationException);
    bridge->objectFields = {std::string(kPlayer) + ".currentActivity"};
    EXPECT_THROW(AndroidHelper::EngineCallAndroid("boom"), vorn::InvalidOperationException);
    EXPECT_THROW(AndroidHelper::CallAndroidStatic("com.example.Missing", "x"), vorn::InvalidOperationException);
    EXPECT_EQ(bridge->LiveHandles(), 0u);  // every handle released on the failing paths too
}

TEST_F(AndroidHelperTest, OffAndroidNothingIsTouched) {
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    bridge->results["count"] = std::int32_t{7};
    EXPECT_EQ(AndroidHelper::CallAndroidStatic<std::int32_t>("com.example.Sdk", "count"), 0);
    AndroidHelper::CallAndroidStatic("com.example.Sdk", "count");
    AndroidHelper::EngineCallAndroid("share");
    EXPECT_TRUE(bridge->calls.empty());

    // The platform's own bridge refuses outright, and Engine::Reset puts it back.
    vorn::engine::Engine::Reset();
    EXPECT_THROW(vorn::java::JavaClass("com.example.Sdk"), vorn::InvalidOperationException);
}

}  // namespace
