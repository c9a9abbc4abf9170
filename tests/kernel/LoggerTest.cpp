#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/ConfigFileLogger.h"
#include "kernel/EngineLogger.h"
#include "kernel/Log.h"
#include "kernel/Logger.h"
#include "kernel/World.h"
#include "platform/engine/Engine.h"
#include "platform/logging/Logging.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "tests/kernel/RecordingLog.h"

using namespace VornGame;
using KernelTests::RecordingLog;

namespace {

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vorn::engine::Engine::Reset();
        logger = World::AddSingleton<Logger>();
        log = vorn::MakeRef<RecordingLog>();
        logger->SetILog(log);
    }
    void TearDown() override { vorn::engine::Engine::Reset(); }

    Logger* logger = nullptr;
    vorn::Ref<RecordingLog> log;
};

// One row per operation: what the back-end receives and, for LogLevel
// -1, 0, 2, 3 and 5 in turn, whether the message passes.
TEST_F(LoggerTest, LevelTable) {
    struct Row {
        const char* name;
        std::function<void(Logger&)> call;
        const char* backend;
        bool stack;
        const char* passes;  // for LogLevel -1, 0, 2, 3, 5
    };
    const vorn::FormatArgs one{1};
    const std::vector<Row> rows = {
        {"Log.Trace", [](Logger&) { Log::Trace("m1"); }, "Trace", true, "YYYNN"},
        {"Log.Debug", [](Logger&) { Log::Debug("m1"); }, "Debug", false, "YYYNN"},
        {"Log.Info", [](Logger&) { Log::Info("m1"); }, "Info", false, "YYYYN"},
        {"Log.TraceInfo", [](Logger&) { Log::TraceInfo("m1"); }, "Trace", true, "YYYNN"},
        {"Log.Warning", [](Logger&) { Log::Warning("m1"); }, "Warning", false, "YYYYN"},
        {"Log.Error", [](Logger&) { Log::Error("m1"); }, "Error", true, "YYYYY"},
        {"Log.Console", [](Logger&) { Log::Console("m1"); }, "Debug", false, "YYYYY"},
        {"Logger.Trace", [](Logger& l) { l.Trace("m1"); }, "Trace", true, "YYYNN"},
        {"Logger.Trace+args", [&](Logger& l) { l.Trace("m{0}", one); }, "Trace", true, "YYNNN"},
        {"Logger.TraceInfo", [](Logger& l) { l.TraceInfo("m1"); }, "Trace", true, "YYYYN"},
        {"Logger.Debug+args", [&](Logger& l) { l.Debug("m{0}", one); }, "Debug", false, "YYYNN"},
        {"Logger.Info+args", [&](Logger& l) { l.Info("m{0}", one); }, "Info", false, "YYYYN"},
        {"Logger.Warning+args", [&](Logger& l) { l.Warning("m{0}", one); }, "Warning", false, "YYYYN"},
        {"Logger.Error+args", [&](Logger& l) { l.Error("m{0}", one); }, "Error", true, "YYYYY"},
        {"Logger.Console+args", [&](Logger& l) { l.Console("m{0}", one); }, "Debug", false, "YYYYY"},
    };
    const int levels[] = {-1, 0, 2, 3, 5};
    ::testing::internal::CaptureStdout();
    for (const auto& row : rows) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(row.name) + " at LogLevel " + std::to_string(levels[i]));
            log->entries.clear();
            logger->LogLevel = levels[i];
            row.call(*logger);
            if (row.passes[i] == 'N') {
                EXPECT_TRUE(log->entries.empty());
                continue;
            }
            ASSERT_EQ(log->entries.size(), 1u);
            EXPECT_EQ(log->entries[0].first, row.backend);
            const auto& text = log->entries[0].second;
            if (row.stack) {
                EXPECT_EQ(text.rfind("m1\n", 0), 0u) << text;
                EXPECT_GT(text.size(), 3u);
            } else {
                EXPECT_EQ(text, "m1");
            }
        }
    }
    ::testing::internal::GetCapturedStdout();
}

TEST_F(LoggerTest, StackTraceStartsAtTheCallerOfLog) {
    Log::Error("boom");
    ASSERT_EQ(log->entries.size(), 1u);
    const auto& text = log->entries[0].second;
    auto firstFrame = text.substr(5, text.find('\n', 5) - 5);
    EXPECT_NE(firstFrame.find("StackTraceStartsAtTheCallerOfLog"), std::string::npos) << text;
}

TEST_F(LoggerTest, DroppedMessageIsNotFormatted) {
    logger->LogLevel = 5;
    // A malformed format would throw if it were formatted.
    EXPECT_NO_THROW(logger->Info("{", {1}));
    EXPECT_THROW(logger->Error("{", {1}), vorn::FormatException);
}

TEST_F(LoggerTest, ConsoleWritesOneStdoutLineAndOneDebugEntry) {
    logger->LogLevel = 100;
    ::testing::internal::CaptureStdout();
    Log::Console("hello console");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hello console\n");
    ASSERT_EQ(log->entries.size(), 1u);
    EXPECT_EQ(log->entries[0], std::make_pair(std::string("Debug"), std::string("hello console")));
}

TEST_F(LoggerTest, ErrorOfExceptionUsesStoredStackTraceWhenPresent) {
    vorn::InvalidOperationException withKey("broken");
    withKey.Data()["StackTrace"] = "  at Earlier.Place";
    vorn::InvalidOperationException withoutKey("plain");
    std::runtime_error foreign("foreign");

    Log::Error(withKey);
    Log::Error(withoutKey);
    Log::Error(foreign);
    Log::Error(std::make_exception_ptr(42));

    ASSERT_EQ(log->entries.size(), 4u);
    EXPECT_EQ(log->entries[0].second, "  at Earlier.Place\n" + vorn::ExceptionText(withKey));
    EXPECT_EQ(log->entries[1].second, vorn::ExceptionText(withoutKey));
    EXPECT_EQ(log->entries[2].second, vorn::ExceptionText(foreign));
    EXPECT_EQ(log->entries[3].second, "unknown exception");
    for (auto& e : log->entries) EXPECT_EQ(e.first, "Error");
}

TEST_F(LoggerTest, BackEndFailureReachesTheCaller) {
    struct Throwing : RecordingLog {
        void Info(std::string_view) override { throw std::runtime_error("sink down"); }
    };
    logger->SetILog(vorn::MakeRef<Throwing>());
    EXPECT_THROW(Log::Info("x"), std::runtime_error);
}

TEST_F(LoggerTest, WithoutLoggerOrBackEndNothingHappens) {
    logger->SetILog(nullptr);
    EXPECT_NO_THROW(Log::Error("no back-end"));
    World::Close();
    EXPECT_EQ(Logger::Instance(), nullptr);
    EXPECT_NO_THROW(Log::Error("no logger"));
    EXPECT_TRUE(log->entries.empty());
}

TEST(EngineLoggerTest, MapsEachOperationToOneConsoleEntry) {
    std::vector<std::pair<vorn::engine::LogType, std::string>> seen;
    auto token = vorn::engine::Console::AddSink(
        [&](vorn::engine::LogType t, const std::string& text) { seen.emplace_back(t, text); });
    auto engine = vorn::MakeRef<EngineLogger>();
    engine->Trace("t");
    engine->Debug("d");
    engine->Info("i");
    engine->Warning("w");
    engine->Error("e");
    engine->Info("i{0}", {1});
    engine->Warning("w{0}", {2});
    engine->Error("e{0}", {3});
    vorn::ArgumentException ex("bad");
    engine->Error(ex);
    vorn::engine::Console::RemoveSink(token);

    using vorn::engine::LogType;
    const std::vector<std::pair<LogType, std::string>> expected = {
        {LogType::Log, "t"},      {LogType::Log, "d"},    {LogType::Log, "i"},
        {LogType::Warning, "w"},  {LogType::Error, "e"},  {LogType::Log, "i1"},
        {LogType::Warning, "w2"}, {LogType::Error, "e3"}, {LogType::Exception, vorn::ExceptionText(ex)},
    };
    EXPECT_EQ(seen, expected);
}

class ConfigFileLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-cfglog-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        vorn::logging::Reset();
    }
    void TearDown() override {
        vorn::logging::Reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(ConfigFileLoggerTest, WritesThroughTheXmlConfigurationWithProcessNumberInTheFileName) {
    auto config = dir / "log.xml";
    std::ofstream(config) << R"(<logging>
  <targets><file name="f" path=")" +
                                 dir.string() + R"(/game-${appIdFormat}.log" pattern="%l %n %v"/></targets>
  <logger name="Game" level="trace"><target ref="f"/></logger>
</logging>)";

    auto file = vorn::MakeRef<ConfigFileLogger>("Game", 42, config.string());
    file->Trace("t");
    file->Debug("d");
    file->Info("i {0}", {7});
    file->Warning("w");
    file->Error("e {0:D3}", {5});
    file->Fatal("f");

    std::ifstream in(dir / "game-000042.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "trace Game t\ndebug Game d\ninfo Game i 7\nwarn Game w\nerror Game e 005\nfatal Game f\n");
    EXPECT_EQ(vorn::logging::GetVariable("currentDir"), std::filesystem::current_path().string());
}

TEST_F(ConfigFileLoggerTest, MissingConfigurationFailsInTheConstructor) {
    EXPECT_THROW(ConfigFileLogger("Game", 1, (dir / "none.xml").string()), vorn::IOException);
}

}  // namespace
