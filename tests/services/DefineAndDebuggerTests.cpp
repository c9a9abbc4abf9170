// Build flags and the development log.

#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "services/Debugger.h"
#include "services/Define.h"
#include "tests/common/EngineFixture.h"

namespace VornServicesTests {
namespace {

using vorn::engine::Application;
using vorn::engine::LogType;
using vorn::engine::RuntimePlatform;
using VornGame::Core::Debugger;
using VornGame::Core::Define;

// Checks the default build flags, which platforms count as mobile, and that Debugger output
// reaches the log only in development builds. The platform and the development flag are global
// Application settings, so each test sets the value it needs just before the call that reads it.
class DefineAndDebugger : public vorn::test::EngineFixture {};

TEST_F(DefineAndDebugger, FlagsStartFalseAndTheChannelIsGoogle) {
    EXPECT_EQ(Define::channel, "google");
    // The flags are joined with "or", so a single one that starts true fails the check.
    EXPECT_FALSE(Define::IsEditor || Define::IsDebug || Define::IsTestMode || Define::IsWhitePackage ||
                 Define::EnableRqServer);
    const std::pair<RuntimePlatform, bool> platforms[] = {
        {RuntimePlatform::LinuxPlayer, false}, {RuntimePlatform::WindowsPlayer, false},
        {RuntimePlatform::OSXPlayer, false},   {RuntimePlatform::WebGLPlayer, false},
        {RuntimePlatform::Android, true},      {RuntimePlatform::IPhonePlayer, true},
    };
    for (auto [platform, mobile] : platforms) {
        // IsMobile() follows the platform set at the time of the call, so one process can go
        // through the whole table.
        Application::SetPlatform(platform);
        EXPECT_EQ(Define::IsMobile(), mobile) << vorn::rt::EnumName(platform);
    }
}

TEST_F(DefineAndDebugger, WritesOnlyInDevelopmentBuildsAsTheMessageStands) {
    // The same kinds of call are made with the flag off and then on, so the silence here is due to
    // the flag alone.
    Application::SetIsDevelopmentBuild(false);
    Debugger::Log("info");
    Debugger::LogWarning("warning");
    Debugger::LogError("error", nullptr);
    EXPECT_TRUE(logs.empty());

    Application::SetIsDevelopmentBuild(true);
    Debugger::Log("info");
    Debugger::LogWarning(42);
    // A null message is still logged, as the text "Null".
    Debugger::LogError(nullptr, nullptr);
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].type, LogType::Log);
    EXPECT_EQ(logs[0].text, "info");
    EXPECT_EQ(logs[1].type, LogType::Warning);
    EXPECT_EQ(logs[1].text, "42");
    EXPECT_EQ(logs[2].type, LogType::Error);
    EXPECT_EQ(logs[2].text, "Null");
}

}  // namespace
}  // namespace VornServicesTests
