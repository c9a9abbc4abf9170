// The samples as a user runs them: the real player loads VornGame.Demo from its bytes and steps each
// sample's app folder with an input script; the tests read what it prints.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/FaultServer.h"

namespace SampleTests {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// What one run of the player left behind. The exit code stays -1 when the pipe could not be opened
// or the command did not exit normally, so a test that expects 0, 1 or 2 fails then.
struct PlayerRun {
    int exitCode = -1;
    Strings lines;

    // Index of the first line at or after `from` that contains `text`, or -1.
    int Find(const std::string& text, int from = 0) const {
        // A `from` past the end skips the loop and gives -1, so a search can go on from the last
        // hit plus one. It must not be negative: callers assert a hit before they search on from
        // it.
        for (int i = from; i < int(lines.size()); ++i)
            if (lines[std::size_t(i)].find(text) != std::string::npos) return i;
        return -1;
    }
    // The game time a line was printed at ("[   3.52s] ...").
    double Time(int line) const { return std::stod(lines.at(std::size_t(line)).substr(1, 7)); }
    // Drops the 11 characters of the time stamp: a bracket, seven for the number, then "s] ". A
    // line index of -1 or a shorter line throws std::out_of_range.
    std::string Text(int line) const { return lines.at(std::size_t(line)).substr(11); }
    std::string All() const {
        std::string all;
        for (auto& l : lines) all += l + "\n";
        return all;
    }
};

class PlayerSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vorn-samples-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run may have left a folder under a process id that is now in use again.
        // AsyncApp() copies without overwriting, so its copy would fail on leftover files.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        servers.clear();
        fs::remove_all(root);
    }

    // Runs the player on an app folder with a script; `pacing` steps in real time.
    PlayerRun Play(const fs::path& app, const std::string& script, bool pacing = false) {
        const auto scriptFile = root / "input.json";
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before the player starts. A second Play() in a test overwrites it, while the data folder
        // stays as the first run left it.
        std::ofstream(scriptFile) << script;
        // The command goes through a shell: the quotes hold paths with spaces together, so no path
        // may contain a single quote. Joining the error stream to the output lets Find() see both.
        std::string command = std::string("'") + VORNGAME_PATH + "' --app-dir '" + app.string() + "' --module '" +
                              DEMO_MODULE_PATH + "' --script '" + scriptFile.string() + "' --data-dir '" +
                              (root / "data").string() + "'" + (pacing ? "" : " --no-pacing") + " 2>&1";
        PlayerRun run;
        FILE* out = ::popen(command.c_str(), "r");
        if (!out) return run;
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
        const int status = ::pclose(out);
        // pclose() returns a wait status, not the exit code: on Linux, an exit with 2 gives 512,
        // from which WEXITSTATUS takes the 2.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
        return run;
    }
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Shipped(const std::string& sample) {
        return ReadFile(fs::path(SAMPLES_DIR) / sample / "input.json");
    }

    // A copy of the async sample whose scene asks the given page servers.
    fs::path AsyncApp(const std::vector<int>& ports, const std::string& sceneEdit = {}) {
        const auto app = root / "async";
        fs::copy(fs::path(SAMPLES_DIR) / "async", app, fs::copy_options::recursive);
        const auto scene = app / "Scenes" / "AsyncTask.scene.json";
        std::string text = ReadFile(scene);
        // With ports {40001, 40002}, the address with port 8081 gets 40001 and the one with 8082
        // gets 40002. An address the scene lacks makes find() return npos, and replace() then
        // throws. An empty list leaves the addresses as they are.
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const std::string from = "127.0.0.1:808" + std::to_string(i + 1) + "/";
            text.replace(text.find(from), from.size(), "127.0.0.1:" + std::to_string(ports[i]) + "/");
        }
        if (!sceneEdit.empty()) text.replace(text.find(sceneEdit), sceneEdit.size(), "");
        std::ofstream(scene, std::ios::binary) << text;
        return app;
    }
    // Serves the folder of one page and returns the port to put in the scene. The fault is added
    // before the start so that the first request meets it. The fixture then owns the server until
    // TearDown(), so it outlasts the player's run.
    int ServePage(int page, double stall = 0) {
        auto server = std::make_unique<vorn::test::FaultServer>(vorn::test::FaultServer::Options{
            fs::path(SAMPLES_DIR) / "async" / "pages" / std::to_string(page), 0, 8, nullptr});
        if (stall > 0) {
            vorn::test::Fault fault;
            fault.stallSeconds = stall;
            server->AddFault(fault);
        }
        const int port = server->Start();
        servers.push_back(std::move(server));
        return port;
    }

    fs::path root;
    std::vector<std::unique_ptr<vorn::test::FaultServer>> servers;
};

TEST_F(PlayerSampleTest, AsyncSampleLogsThePagesInAddressOrderWithTheStalledOneTimedOut) {
    const auto app = AsyncApp({ServePage(1), ServePage(2, 30), ServePage(3)});
    // Paced in real time, as a user sees it: 3.3 s.
    const PlayerRun run = Play(app, R"({ "frames": 200, "every": 15, "print": { "transforms": ["Ball1", "Ball2"] },
                                   "input": [ { "frame": 5, "click": "Canvas/TestButton" },
                                              { "frame": 10, "click": "Canvas/TestButton2" } ] })",
                               true);
    ASSERT_EQ(run.exitCode, 0) << run.All();
    const int click = run.Find("> click Canvas/TestButton");
    ASSERT_GE(click, 0) << run.All();

    // Page one up to the character outside the BMP that would have been cut in half; page three whole.
    const std::string one = ReadFile(fs::path(SAMPLES_DIR) / "async/pages/1/index.html");
    const std::string three = ReadFile(fs::path(SAMPLES_DIR) / "async/pages/3/index.html");
    const int first = run.Find(one.substr(0, one.find("\xF0\x9F\x9A\x80")), click);
    ASSERT_GE(first, 0) << run.All();
    EXPECT_EQ(run.Text(first), one.substr(0, one.find("\xF0\x9F\x9A\x80")));
    // Page three has no stall, yet its text has to come after the time-out of page two: the order
    // is that of the addresses, not of the replies.
    EXPECT_EQ(run.Text(first + 1), "请求超时");
    // Leaves out the page's last byte, the closing line feed, which getline() took off the output.
    EXPECT_EQ(run.Text(first + 2), three.substr(0, three.size() - 1));
    // The time-out came after 2 s of game time.
    EXPECT_GE(run.Time(first + 1) - run.Time(click), 2.0);
    EXPECT_LT(run.Time(first + 1) - run.Time(click), 2.1);

    const int scaled = run.Find("当前缩放(1.50, 1.50, 1.50) 耗时 1");
    ASSERT_GE(scaled, 0) << run.All();
    // Pressed in one frame, clicked on release in the next.
    EXPECT_NEAR(run.Time(scaled) - run.Time(run.Find("> click Canvas/TestButton2")), 1.04, 0.03);

    // Ball 1 rose for 2 s and then stood; the last view shows it there.
    const std::regex ball1(R"(Ball1 \(-3\.00, ([0-9.]+), 10\.00\))");
    std::vector<double> heights;
    for (auto& line : run.lines)
        if (std::smatch m; std::regex_search(line, m, ball1)) heights.push_back(std::stod(m[1]));
    ASSERT_GE(heights.size(), 5u);
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
    // From rest at 9.81 m/s² for 2 s the ball rises 19.62. By then it moves at 19.62 per second,
    // about 0.33 in a frame of 1/60 s, so the tolerance allows for one frame more or less.
    EXPECT_NEAR(heights.back(), 9.81 * 2 * 2 / 2, 0.4);
}

TEST_F(PlayerSampleTest, ScrollSamplesKeepFewLiveItemsAndShowWhatTheirButtonsDo) {
    const std::regex view(R"((\w+) rows (\d+) live (\d+) first (-?\d+))");
    struct Seen {
        std::map<std::string, std::vector<int>> rows, live, first;
    };
    // Collects, per list name, the numbers in the order they were printed, so back() is the latest
    // view. One line can hold several lists, hence the iterator over matches.
    auto read = [&](const PlayerRun& run) {
        Seen seen;
        for (auto& line : run.lines)
            for (std::sregex_iterator it(line.begin(), line.end(), view), end; it != end; ++it) {
                seen.rows[(*it)[1]].push_back(std::stoi((*it)[2]));
                seen.live[(*it)[1]].push_back(std::stoi((*it)[3]));
                seen.first[(*it)[1]].push_back(std::stoi((*it)[4]));
            }
        return seen;
    };
    for (const std::string sample : {"rank", "lists", "large"}) {
        const PlayerRun run = Play(fs::path(SAMPLES_DIR) / sample, Shipped(sample));
        ASSERT_EQ(run.exitCode, 0) << sample << "\n" << run.All();
        EXPECT_EQ(run.Find("[Error]"), -1) << run.All();
        EXPECT_EQ(run.Find("[Exception]"), -1) << run.All();
        Seen seen = read(run);
        if (sample == "rank") {
            EXPECT_EQ(seen.rows["Rank"].back(), 1000);
            EXPECT_LE(*std::max_element(seen.live["Rank"].begin(), seen.live["Rank"].end()), 17);
            // Each click logs the name of one row in sight, also on items reused for other rows.
            int names = 0;
            for (int at = run.Find("> click"); at >= 0; at = run.Find("> click", at + 1)) {
                int name = at + 1;
                while (name < int(run.lines.size()) && !run.Text(name).starts_with("Name_")) ++name;
                ASSERT_LT(name, int(run.lines.size()));
                // Names count from 1 and rows from 0: "Name_12" gives 12 and so row 11.
                const int row = std::stoi(run.Text(name).substr(5)) - 1;
                // The rows in sight at the click are those of the last view printed before it.
                // With first 10 and live 17, the clicked row must lie in 10 to 26.
                Seen before = read(PlayerRun{0, Strings(run.lines.begin(), run.lines.begin() + at)});
                EXPECT_GE(row, before.first["Rank"].back()) << run.lines[std::size_t(name)];
                EXPECT_LT(row, before.first["Rank"].back() + before.live["Rank"].back());
                ++names;
            }
            // Without this count the test would pass if no click were found.
            EXPECT_EQ(names, 3);
        } else if (sample == "lists") {
            // Add, append, remove last, remove at random: 50, 51, 52, 51, 50 rows in each list.
            for (auto name : {"List1", "List2", "List3"}) {
                auto rows = seen.rows[name];
                // Views repeat while nothing changes. unique() joins equal neighbours only, so 50
                // and 51 still appear a second time when rows are removed.
                rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
                EXPECT_EQ(rows, (std::vector<int>{0, 50, 51, 52, 51, 50})) << name;
            }
        } else {
            for (auto name : {"Plain", "Extended"}) {
                EXPECT_EQ(seen.rows[name].back(), 50000) << name;
                auto live = seen.live[name];
                live.erase(live.begin(), live.begin() + 2);  // before and at the first refresh
                EXPECT_LE(*std::max_element(live.begin(), live.end()) - *std::min_element(live.begin(), live.end()), 6)
                    << name;
            }
            const std::regex cost(R"(cost time in ms:     ScrollView:\d+     ScrollViewEx:\d+$)");
            int costs = 0;
            for (auto& line : run.lines) costs += std::regex_search(line, cost) ? 1 : 0;
            EXPECT_EQ(costs, 4);
        }
    }
}

TEST_F(PlayerSampleTest, MissingSceneFieldsAndObjectsAreReported) {
    // The removed text ends with its comma, so the rest stays valid JSON. No page server is
    // needed, as the script does not click TestButton.
    const auto app = AsyncApp({}, R"("ball1": { "$ref": "Ball1", "type": "vorn.engine.Transform" },)");
    const PlayerRun run = Play(app, R"({ "frames": 20, "input": [ { "frame": 3, "click": "Canvas/Nothing" },
                                                             { "frame": 5, "click": "Canvas/TestButton2" } ] })");
    // Errors do not stop the run: all 20 frames are stepped and the code is 1. A script that is
    // refused, as below, gives 2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_GE(run.Find("[Error] AsyncTaskTest on AsyncTaskTest: ball1 is not set"), 0) << run.All();
    EXPECT_GE(run.Find("[Error] click Canvas/Nothing: no such active object"), 0) << run.All();
    EXPECT_EQ(run.Find("[Exception]"), -1) << run.All();
    EXPECT_GE(run.Find("sample done: 20 frames"), 0);

    const PlayerRun broken = Play(app, R"({ "frameTime": -1 })");
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_GE(broken.Find("frameTime must lie in (0, 10] seconds"), 0) << broken.All();
}

}  // namespace
}  // namespace SampleTests
