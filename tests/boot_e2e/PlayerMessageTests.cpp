// What the real player (`vorngame` as a child process) says when what it was given cannot work: a user's
// mistake is one line naming what and where, with no stack trace, and a start that cannot succeed ends
// a run that requires the start.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/PlayerSupport.h"

namespace {

namespace fs = std::filesystem;
using vorn::test::PlayerRun;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool HasTrace(const std::string& text) {
    for (const auto& line : Lines(text))
        if (line.rfind("  at ", 0) == 0) return true;
    return false;
}

class PlayerMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vorn-messages-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The demo application folder (start-up scene and settings, no built-in content).
    fs::path DemoApp(const std::string& name) {
        const fs::path app = root / name;
        fs::copy(fs::path(VORN_SOURCE_DIR) / "content" / "app", app, fs::copy_options::recursive);
        return app;
    }
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    struct Outcome {
        int code;
        std::string log;
    };
    Outcome Run(const std::vector<std::string>& args, double seconds = 30) {
        const fs::path log = root / ("run" + std::to_string(++runs) + ".log");
        PlayerRun run = PlayerRun::StartWithArguments(VORN_PLAYER_PATH, args, log);
        const int code = run.Wait(seconds);
        return {code, run.Log()};
    }

    fs::path root;
    int runs = 0;
};

// Folders and files that cannot be used: one line that names the path and says what is wrong with it.
TEST_F(PlayerMessageTest, UnusableAppFolderIsOneLineNamingIt) {
    const fs::path empty = root / "empty";
    fs::create_directories(empty);
    const fs::path file = root / "file.txt";
    Write(file, "not a folder");
    const fs::path badJson = root / "badjson";
    Write(badJson / "app.json", "{ \"scenes\": [");
    const fs::path app = DemoApp("app");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> words;
        int code;
    };
    const std::vector<Case> cases = {
        {"no app.json", {"--app-dir", empty.string()}, {(empty / "app.json").string(), "is missing"}, 1},
        {"a file as the app folder", {"--app-dir", file.string()}, {file.string(), "is not a folder"}, 1},
        {"no such app folder",
         {"--app-dir", (root / "none").string()},
         {(root / "none").string(), "does not exist"},
         1},
        {"app.json is no JSON",
         {"--app-dir", badJson.string()},
         {(badJson / "app.json").string(), "is not valid JSON"},
         1},
        {"a file as the data folder",
         {"--app-dir", app.string(), "--data-dir", (file / "data").string()},
         {(file / "data").string(), "Could not create the data folder"},
         1},
        {"unknown argument", {"--fast"}, {"unknown argument '--fast'", "--help"}, 2},
        {"bad frame count", {"--frames", "lots"}, {"--frames needs a whole number", "'lots'"}, 2},
        {"missing value", {"--app-dir"}, {"--app-dir needs a value"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = Run(c.args);
        EXPECT_EQ(out.code, c.code) << out.log;
        EXPECT_EQ(Lines(out.log).size(), 1u) << out.log;
        for (const auto& word : c.words) EXPECT_NE(out.log.find(word), std::string::npos) << word << "\n" << out.log;
    }
}

// A bad or missing setting ends the start-up sequence, and a patch failure that no window can retry ends
// the start: the reason is one line naming the file; a run that requires the start exits at once, one
// that does not keeps running until its frames are done.
TEST_F(PlayerMessageTest, BadSettingEndsTheStartWithOneLine) {
    const fs::path garbage = DemoApp("garbage");
    const fs::path garbageFile = garbage / "Resources" / "GlobalSetting.asset.json";
    Write(garbageFile, "garbage{");
    const fs::path missing = DemoApp("missing");
    const fs::path missingFile = missing / "Resources" / "GlobalSetting.asset.json";
    fs::remove(missingFile);
    const fs::path badMode = DemoApp("badmode");
    const fs::path badModeFile = badMode / "Resources" / "GlobalSetting.asset.json";
    Write(badModeFile,
          R"({ "type": "VornGame.Loader.GlobalSetting", "fields": { "playMode": 7, "isEnglish": true } })");
    // No built-in files: the package cannot initialise and there is no window whose box could retry it.
    const fs::path bare = DemoApp("bare");

    struct Case {
        const char* what;
        fs::path app;
        std::vector<std::string> args;
        std::vector<std::string> words;
        int code;
        // The event system logs the window's failed creation with its stack, as it logs any handler's.
        bool windowTrace = false;
    };
    const std::vector<Case> cases = {
        {"garbage, start required", garbage, {"--require-start"}, {garbageFile.string(), "is not valid JSON"}, 3},
        {"missing, start required", missing, {"--require-start"}, {missingFile.string(), "missing"}, 3},
        {"play mode out of range", badMode, {"--require-start"}, {badModeFile.string(), "playMode 7"}, 3},
        {"no package, no window",
         bare,
         {"--require-start", "--auto-ok"},
         {"did not initialise", (bare / "BuiltinFiles").string(), "no patch window"},
         3,
         true},
        {"garbage, interactive", garbage, {"--frames", "30"}, {garbageFile.string(), "is not valid JSON"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--app-dir", c.app.string(), "--data-dir", (root / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // No frame limit with --require-start: only the failure can end the run in time.
        const Outcome out = Run(args, 20);
        EXPECT_EQ(out.code, c.code) << out.log;
        if (!c.windowTrace) {
            EXPECT_FALSE(HasTrace(out.log)) << out.log;
        }
        std::string failure;
        for (const auto& line : Lines(out.log))
            if (line.find("start-up failed") != std::string::npos) failure += line + "\n";
        EXPECT_EQ(Lines(failure).size(), 1u) << out.log;
        for (const auto& word : c.words) EXPECT_NE(failure.find(word), std::string::npos) << word << "\n" << out.log;
    }
}

// Script numbers outside what the player can hold are refused by name before anything runs.
TEST_F(PlayerMessageTest, ScriptNumbersOutOfRangeAreRefused) {
    struct Case {
        const char* script;
        const char* words;
    };
    const std::vector<Case> cases = {
        {R"({"frames": 1e20})", "frames must be a whole number in 1..10000000"},
        {R"({"frames": -1e20})", "frames must be a whole number in 1..10000000"},
        {R"({"frames": 4294967297})", "frames must be a whole number in 1..10000000"},
        {R"({"frames": 2.5})", "frames must be a whole number in 1..10000000"},
        {R"({"frames": "ten"})", "frames must be a whole number in 1..10000000"},
        {R"({"every": 1e10})", "every must be a whole number in 1..2147483647"},
        {R"({"every": 4294967311})", "every must be a whole number in 1..2147483647"},
        {R"({"every": 0})", "every must be a whole number in 1..2147483647"},
        {R"({"seed": 2147483648})", "seed must be a whole number in -2147483648..2147483647"},
        {R"({"seed": -2147483649})", "seed must be a whole number in -2147483648..2147483647"},
        {R"({"seed": 1e300})", "seed must be a whole number in -2147483648..2147483647"},
        {R"({"frameTime": 1e300})", "frameTime must lie in (0, 10] seconds"},
        {R"({"input": [{"frame": 1, "scroll": "A", "by": 1e300}]})", "input[0].by must be a number in the float range"},
    };
    const fs::path script = root / "input.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Write(script, c.script);
        const Outcome out = Run({"--script", script.string(), "--app-dir", root.string(), "--no-pacing"});
        EXPECT_EQ(out.code, 2) << out.log;
        EXPECT_EQ(Lines(out.log).size(), 1u) << out.log;
        EXPECT_NE(out.log.find(c.words), std::string::npos) << out.log;
        EXPECT_NE(out.log.find(script.string()), std::string::npos) << out.log;
    }
}

}  // namespace
