/*
 * A test builds its input under a scratch folder that lasts as long as its TempDir object, fills
 * it through WriteFile, often with bytes from RandomBytes, and hands the paths to the code under
 * test. Programs are started through Child, which holds the process id and the read end of one
 * pipe. Spawn comes first, then the reads, then a single Wait, which reaps the process and closes
 * the pipe. Run chains these three for callers that need just the exit code and the text.
 */
#pragma once
// Small helpers of the asset-format tests: temporary folders, files, random bytes, child processes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/assets/Hashing.h"

namespace vorn::assets::testing {

class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so the buffer must be writable and
        // path_ can be set only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-assets-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the test program.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteFile(const std::filesystem::path& file, std::string_view text) { WriteFile(file, AsBytes(text)); }

// The same seed and size give the same bytes on each call, so a test can rebuild its expected data
// instead of keeping it.
inline Bytes RandomBytes(std::size_t size, std::uint32_t seed = 7) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

inline std::filesystem::path FixtureContent() { return std::filesystem::path(VORN_FIXTURES_DIR) / "content"; }

// A child process with its stdout (and with `errorsToo` its stderr) on a pipe; the caller reads and waits.
struct Child {
    pid_t pid = -1;
    int out = -1;

    static Child Spawn(const std::vector<std::string>& argv, bool errorsToo = false) {
        int pipes[2];
        // Both ends close on exec. The child keeps just the duplicates made by the dup2 actions,
        // which do not inherit that flag.
        if (::pipe2(pipes, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
        if (errorsToo) posix_spawn_file_actions_adddup2(&actions, pipes[1], 2);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        Child child;
        // No PATH search takes place, so argv must start with the path of the program.
        const int error = ::posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipes[1]);
        if (error != 0) {
            ::close(pipes[0]);
            throw std::runtime_error("spawn failed: " + argv[0]);
        }
        child.out = pipes[0];
        return child;
    }
    // One line of stdout (without '\n'); empty at end of output.
    std::string ReadLine() {
        // Reading one byte at a time leaves what follows the newline in the pipe for the next
        // read.
        std::string line;
        char c;
        while (::read(out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    std::string ReadAll() {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    int Wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Runs a program to its end; returns its exit code and stores its stdout (and with `errorsToo` its stderr).
inline int Run(const std::vector<std::string>& argv, std::string* output = nullptr, bool errorsToo = false) {
    Child child = Child::Spawn(argv, errorsToo);
    // Read before waiting: a child that fills the pipe would block on its write and never exit.
    std::string text = child.ReadAll();
    if (output) *output = std::move(text);
    return child.Wait();
}

}  // namespace vorn::assets::testing
