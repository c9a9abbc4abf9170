// What the command-line tools say to a person who runs them by hand: the built binaries, run as a user runs
// them. An error is one line (no usage text, no stack trace) with the words that tell what to do.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/rt/Module.h"
#include "tests/assets/AssetTestSupport.h"

namespace {

namespace fs = std::filesystem;
using vorn::assets::testing::TempDir;

struct ToolRun {
    // -1 means that the tool did not exit by itself. It cannot be mistaken for a real exit code,
    // which is 0 to 255.
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs a tool to its end in `cwd` with both of its outputs on one pipe. A tool still running after 30 s (a
// server that took arguments it should have refused) is killed and reported with exit code -1.
ToolRun RunTool(const std::vector<std::string>& argv, const fs::path& cwd) {
    int pipes[2];
    // Both ends close on exec, so the tool keeps only the copies at 1 and 2, which dup2 makes
    // without that flag.
    if (::pipe2(pipes, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 2);
    // Changes the folder in the child alone; the test process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the call, and the list must end in a
    // null pointer.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno. It does not search PATH, so
    // argv[0] must be the path of the binary.
    const int error = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The write end must be closed here, after the spawn. While this process holds it open, read
    // would never report the end of the output and every run would last until the time limit.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipes[1]);
    if (error != 0) {
        ::close(pipes[0]);
        throw std::runtime_error("spawn failed: " + argv[0]);
    }
    ToolRun run;
    // A steady clock, so a change of the system time neither shortens nor stretches the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Worked out afresh in each round, so a tool that keeps printing cannot gain time: after
        // 12 s of output, poll waits 18 s at most.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{pipes[0], POLLIN, 0};
        // The check for zero or less comes first, because poll takes a negative timeout as "wait
        // without limit". poll returns 0 only when the time is up; when the tool closes its
        // outputs it returns 1 and the read below sees the end.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            run.output += "\n(still running after 30 s: killed)";
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipes[0], buffer, sizeof buffer);
        // 0 is the end of the output: no process holds the write end any more. A read error ends
        // the loop too.
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipes[0]);
    // Both ways out of the loop come through here, so the child is reaped whether it ended by
    // itself or was killed.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit. For a tool ended by a signal, SIGKILL
    // from above included, WIFEXITED is false and the code is -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Binary mode, since it also reads module images. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demo content with its code files (the built module and metadata images), a signing key, a delivery
// folder of that content, and module images whose stamp differs from the framework's in one part.
class ToolMessages : public ::testing::Test {
protected:
    // Runs once for the suite, and the tests share the result. The order counts: keygen writes the
    // key that the build signs with, and the build makes the "cdn" folder that the verify and
    // server cases use.
    static void SetUpTestSuite() {
        dir = new TempDir;
        const fs::path codes = VORN_CONTENT_CODES_DIR;
        // Each name adds two arguments, "--file" and "PATH=FILE". The names already begin with
        // "Codes/", so the file is looked up from the parent of the codes folder.
        for (const char* f : {"Codes/VornGame.Hotfix.dll.bytes", "Codes/Metadata/vorn_platform.meta.bytes",
                              "Codes/Metadata/VornGame.Core.meta.bytes", "Codes/Metadata/VornGame.Loader.meta.bytes"})
            codeFiles.insert(codeFiles.end(), {"--file", std::string(f) + "=" + (codes.parent_path() / f).string()});
        ASSERT_EQ(RunTool({VORN_PACK_PATH, "keygen", "--out", Path("keys")}, dir->Path()).exitCode, 0);
        std::vector<std::string> build = {VORN_PACK_PATH, "build",    "--content", VORN_CONTENT_DIR,
                                          "--version",    "1",        "--key",     Path("keys/content_signing.key"),
                                          "--delivery",   Path("cdn")};
        build.insert(build.end(), codeFiles.begin(), codeFiles.end());
        const ToolRun built = RunTool(build, dir->Path());
        ASSERT_EQ(built.exitCode, 0) << built.output;
        // Only "times" has the wrong type, so the tool's message has to point at that one field.
        vorn::assets::testing::WriteFile(*dir / "bad-faults.json", R"({"faults": [{"path": "**", "times": "x"}]})");

        // The same module as if built by another compiler, and for other framework headers: every copy of
        // its stamp changed in one character.
        const std::string image = ReadAll(codes / "VornGame.Hotfix.dll.bytes");
        const std::string mine = vorn::rt::FrameworkAbiStamp();
        // Without the stamp in the image the replacements below would change nothing, and the
        // refusal cases would pack a good module.
        ASSERT_NE(image.find(mine), std::string::npos);
        for (const auto& [file, part] : {std::pair{"clang.so", std::string(";gcc=")}, {"stale.so", ";hash="}}) {
            std::string theirs = mine;
            // The position just after the marker: the first character of the compiler or the hash
            // part.
            const auto p = mine.find(part) + part.size();
            // A '1' becomes '2' and anything else becomes '1', so the stamp always differs. Its
            // length stays the same, and nothing in the image moves.
            theirs[p] = theirs[p] == '1' ? '2' : '1';
            std::string other = image;
            // A replaced copy no longer matches, so searching again from the same place goes on to
            // the next one and the loop ends.
            for (auto at = other.find(mine); at != std::string::npos; at = other.find(mine, at))
                other.replace(at, mine.size(), theirs);
            vorn::assets::testing::WriteFile(*dir / file, other);
            // Kept in the order of the files: index 0 is the stamp of clang.so, index 1 that of
            // stale.so. The cases rely on these positions.
            foreignStamps.push_back(theirs);
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
        // Set-up appends to both lists, so a repeated run in the same process would otherwise
        // start with the old entries.
        codeFiles.clear();
        foreignStamps.clear();
    }
    // Works only between set-up and tear-down, while dir is not null.
    static std::string Path(const std::string& name) { return (*dir / name).string(); }

    static inline TempDir* dir = nullptr;
    static inline std::vector<std::string> codeFiles;
    static inline std::vector<std::string> foreignStamps;
};

TEST_F(ToolMessages, EachToolSaysWhatIsWrongAndWhatToDo) {
    const std::string pack = VORN_PACK_PATH, cdn = VORN_CDN_PATH, check = VORN_UIPKG_CHECK_PATH,
                      meta = VORN_ABI_META_PATH, content = VORN_CONTENT_DIR;
    const std::string key = Path("keys/content_signing.key");
    // The extra arguments go last. A "--file" among them follows the one that codeFiles gives for
    // the same package path, and the cases with a foreign module count on the later one being
    // used.
    auto buildWith = [&](std::vector<std::string> extra, bool withCodes) {
        std::vector<std::string> argv = {pack, "build", "--content", content, "--version", "2", "--key", key};
        if (withCodes) argv.insert(argv.end(), codeFiles.begin(), codeFiles.end());
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    };
    // Ends in "=", ready for the path of the replacement image.
    const std::string module = "Codes/VornGame.Hotfix.dll.bytes=";
    struct Case {
        const char* label;
        std::vector<std::string> argv;
        int exitCode;
        std::vector<std::string> words;  // each must appear in the output
        bool oneLine;                    // an error: exactly one line
    };
    // In these rows a build or verify that fails exits with 1, while a bad option, command or
    // input file of the other kinds exits with 2. Server rows that are not about the port pass 0,
    // which by convention asks for any free one, so a server that did start would not collide with
    // another.
    const std::vector<Case> cases = {
        {"uipkg-check help", {check, "--help"}, 0, {"usage: uipkg-check", "FILE"}, false},
        {"uipkg-check unknown flag", {check, "--bogus"}, 2, {"uipkg-check: unknown option --bogus", "--help"}, true},
        {"uipkg-check missing file", {check, Path("none.uipkg")}, 2, {"none.uipkg", "No such file"}, true},
        {"pack without code files",
         buildWith({"--delivery", Path("cdn2")}, false),
         1,
         {"bundle \"aot\" has no files", "Codes/Metadata/vorn_platform.meta.bytes",
          "Codes/Metadata/VornGame.Core.meta.bytes", "--file PATH=FILE",
          "--file Codes/Metadata/vorn_platform.meta.bytes=", "--file Codes/VornGame.Hotfix.dll.bytes="},
         true},
        {"verify a delivery folder without --pub",
         {pack, "verify", Path("cdn")},
         1,
         {"holds no key", "delivery folder", "--pub", "ContentSigning.pub"},
         true},
        {"verify with --pub",
         {pack, "verify", Path("cdn"), "--pub", Path("keys/ContentSigning.pub")},
         0,
         {"package is good"},
         false},
        {"built-in folder that did not exist",
         buildWith({"--builtin", Path("new/app")}, true),
         0,
         {"created " + Path("new/app")},
         false},
        {"pack a module of another compiler",
         buildWith({"--delivery", Path("cdn3"), "--file", module + Path("clang.so")}, true),
         1,
         {"VornGame.Hotfix", foreignStamps[0], vorn::rt::FrameworkAbiStamp(), "same compiler"},
         true},
        {"pack a module of other headers",
         buildWith({"--delivery", Path("cdn3"), "--file", module + Path("stale.so")}, true),
         1,
         {"VornGame.Hotfix", foreignStamps[1], vorn::rt::FrameworkAbiStamp()},
         true},
        {"pack an unknown command", {pack, "bogus"}, 2, {"vorn-pack: unknown command bogus", "--help"}, true},
        {"cdn threads 0", {cdn, Path("cdn"), "--port", "0", "--threads", "0"}, 2, {"--threads", "1..256", "0"}, true},
        {"cdn threads too many",
         {cdn, Path("cdn"), "--port", "0", "--threads", "100000"},
         2,
         {"--threads", "1..256"},
         true},
        {"cdn port out of range", {cdn, Path("cdn"), "--port", "70000"}, 2, {"--port", "0..65535"}, true},
        {"cdn faults file missing",
         {cdn, Path("cdn"), "--port", "0", "--faults", Path("none.json")},
         2,
         {"faults file " + Path("none.json"), "No such file"},
         true},
        {"cdn faults file with a bad field",
         {cdn, Path("cdn"), "--port", "0", "--faults", Path("bad-faults.json")},
         2,
         {Path("bad-faults.json"), "faults[0].times", "number"},
         true},
        {"abi-meta help", {meta, "--help"}, 0, {"usage: vorn-abi-meta", "OUTPUT"}, false},
        {"abi-meta unknown flag", {meta, "--bogus"}, 2, {"vorn-abi-meta: unknown option --bogus", "--help"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Runs in the shared folder, so a flag taken for an output name would create its folder
        // where the checks after the loop look.
        const ToolRun run = RunTool(c.argv, dir->Path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& word : c.words)
            EXPECT_NE(run.output.find(word), std::string::npos) << word << "\n" << run.output;
        if (c.oneLine) {  // the progress lines of the work done before the error aside
            std::istringstream lines(run.output);
            int count = 0;
            // Adds 1 for a line that does not begin with "[". An empty line counts as well, but
            // the newline at the end of the output starts no further line.
            for (std::string line; std::getline(lines, line);) count += !line.starts_with("[");
            EXPECT_EQ(count, 1) << run.output;
        }
    }
    // Neither the help nor a refused flag became an output folder.
    EXPECT_FALSE(fs::exists(*dir / "--help"));
    EXPECT_FALSE(fs::exists(*dir / "--bogus"));
    // A refused module leaves no delivery behind.
    EXPECT_FALSE(fs::exists(*dir / "cdn3"));
}

// set-cdn rewrites the application's GlobalSetting for another server and keeps its other fields; an address
// the player would refuse is refused here and the file is left as it was.
TEST_F(ToolMessages, SetCdnPointsTheApplicationAtAnotherServer) {
    // The tool edits the file in place, so it gets a copy and the source content stays as it is.
    const fs::path app = *dir / "cdn-app";
    fs::create_directories(app / "Resources");
    fs::copy_file(fs::path(VORN_CONTENT_DIR) / "app/Resources/GlobalSetting.asset.json",
                  app / "Resources/GlobalSetting.asset.json");
    const fs::path setting = app / "Resources/GlobalSetting.asset.json";

    ToolRun run = RunTool({VORN_PACK_PATH, "set-cdn", app.string(), "http://127.0.0.1:9000"}, dir->Path());
    // Stops here on failure, as the checks below would only read an unchanged file.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json pointed = nlohmann::json::parse(ReadAll(setting));
    EXPECT_EQ(pointed["type"], "VornGame.Loader.GlobalSetting");
    EXPECT_EQ(pointed["fields"]["cdnUrl"], "http://127.0.0.1:9000");
    EXPECT_EQ(pointed["fields"]["useLocalCdn"], false);
    EXPECT_EQ(pointed["fields"]["playMode"], "Host");
    EXPECT_EQ(pointed["fields"]["isEnglish"], true);

    // Taken after the accepted change, so the comparison at the end is with the file that already
    // points at the new server.
    const std::string before = ReadAll(setting);
    // Against the accepted address, the first has another host, the second a slash at the end and
    // the third another scheme.
    for (const char* refused : {"http://example.com:9000", "http://127.0.0.1:9000/", "ftp://127.0.0.1"}) {
        SCOPED_TRACE(refused);
        run = RunTool({VORN_PACK_PATH, "set-cdn", app.string(), refused}, dir->Path());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(refused), std::string::npos) << run.output;
        // Counts all newlines, so unlike the table above this allows no progress lines beside the
        // error.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    EXPECT_EQ(ReadAll(setting), before);
}

}  // namespace
