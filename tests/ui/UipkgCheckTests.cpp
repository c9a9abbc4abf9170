// The uipkg-check tool: exit status and output on valid and malformed files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

#include "tests/ui/UITestSupport.h"

// Runs the uipkg-check program as a child process and compares its exit status, standard output
// and standard error with fixed expectations. RunTool sends both streams to files in a temporary
// directory, waits for the child, reads the files back and deletes them. The tests cover valid
// input first, then each kind of fault.
extern char** environ;

namespace vorn::ui::testing {
namespace {

using ::testing::HasSubstr;

struct ToolRun {
    // Stays -1 if the tool could not be started or was ended by a signal; a real exit status is
    // never negative.
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ToolRun RunTool(std::vector<std::string> args) {
    auto dir = std::filesystem::temp_directory_path() / ("uipkg-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto outPath = (dir / "out").string(), errPath = (dir / "err").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Files rather than pipes, so the child cannot block on a full pipe while the parent is
    // waiting for it.
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string tool = UIPKG_CHECK;
    // The pointers refer to the buffers of tool and args, which must stay unchanged until the
    // spawn. The list has to end in a null pointer.
    std::vector<char*> argv{tool.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ToolRun r;
    if (posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
        int wst = 0;
        waitpid(pid, &wst, 0);
        r.status = WIFEXITED(wst) ? WEXITSTATUS(wst) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    // Both files are read before the directory is removed.
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    std::filesystem::remove_all(dir);
    return r;
}

TEST(UipkgCheck, PrintsTreeAndRequestsOfAValidPackage) {
    auto r = RunTool({FixturePath("PatchWindow.uipkg")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("package PatchWindow format=1\n"));
    EXPECT_THAT(r.out, HasSubstr("  component Main size=(720,1280)\n    controller channel pages=[other,wechat]"));
    EXPECT_THAT(r.out, HasSubstr("    button n72 xy=(240,1080) show=loading:loaded src=StartButton\n"));
    // The names match those that AddPackage passes to a loader.
    EXPECT_THAT(r.out, HasSubstr("requests:\n  PatchWindow_atlas0 .png Texture (Atlas atlas0)\n"
                                 "  PatchWindow_logo .png Texture (Texture logo)\n"
                                 "  PatchWindow_click .wav AudioClip (Sound click)\n"
                                 "  PatchWindow_spinner .json Skeleton (Skeleton spinner)\n"));
    EXPECT_TRUE(r.err.empty());

    auto s = RunTool({FixturePath("strings_en.xml")});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.out, HasSubstr("strings branch=en count=3\n"));
}

// Status 1 stands for a malformed file, 2 for a missing argument or a file that does not exist.
// Standard output must stay empty in all of these cases.
TEST(UipkgCheck, ExitStatusNamesTheFault) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{FixturePath("bad_number.uipkg")}, 1, "package/component[PatchWindow]/button[start]: bad number 'x'\n"},
        {{FixturePath("cycle.uipkg")}, 1, "package/component[B]/button[a]: reference cycle A -> B -> A\n"},
        {{FixturePath("truncated.uipkg")}, 1, ": malformed XML at offset"},
        {{FixturePath("no-such-file.uipkg")}, 2, "no-such-file.uipkg: "},
        {{}, 2, "usage: uipkg-check FILE"},
    };
    for (auto& c : cases) {
        auto r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "(no args)" : c.args[0]);
        // A substring match, since the message for the truncated file goes on after the word
        // "offset".
        EXPECT_THAT(r.err, HasSubstr(c.err));
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
}  // namespace vorn::ui::testing
