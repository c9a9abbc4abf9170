#pragma once
// A stepping engine for tests of every suite: the engine starts on fresh
// temporary application and data folders, the real-time clock is injected and
// moves by each step's delta, and console output is captured. Everything is
// torn down after the test.
//
//   class MyTest : public vorn::test::EngineFixture {};
//   TEST_F(MyTest, Works) { Step(3); EXPECT_TRUE(Logged(LogType::Log, "started")); }

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/Console.h"

namespace vorn::test {

class EngineFixture : public ::testing::Test {
protected:
    struct LogEntry {
        engine::LogType type;
        std::string text;
    };

    void SetUp() override;
    void TearDown() override;

    // Called before Engine::Start: write app.json, scenes or resources here.
    virtual void PrepareApp() {}

    // Runs `frames` frames of `dt` seconds each (the real-time clock first moves by dt).
    void Step(int frames = 1, float dt = 1.0f / 60.0f);
    // Steps until `done` holds (checked before each frame); false when
    // maxFrames frames passed without it.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1000, float dt = 1.0f / 60.0f);
    // For work that needs wall time (real sockets, worker threads): steps frames of `dt` until `done` holds
    // (checked before each frame); false after `seconds` of wall time without it. Between frames the thread
    // waits `pause` (none: it yields), so that game time does not race ahead of the other side.
    bool StepUntilReal(const std::function<bool()>& done, float dt = 1.0f / 60.0f, double seconds = 10,
                       std::chrono::microseconds pause = {});

    // Writes a file below the application folder, making its folders.
    void WriteAppFile(const std::string& relativePath, const std::string& text);
    // Entries of the console of one type, in order.
    std::vector<std::string> Logs(engine::LogType type) const;
    // Whether an entry of the type contains the text.
    bool Logged(engine::LogType type, std::string_view text) const;
    void ClearLogs() { logs.clear(); }

    std::filesystem::path appDir;
    std::filesystem::path dataDir;
    // Seconds reported by the injected real-time clock.
    double realtime = 0;
    std::vector<LogEntry> logs;

private:
    std::filesystem::path root_;
    std::uint64_t sink_ = 0;
};

}  // namespace vorn::test
