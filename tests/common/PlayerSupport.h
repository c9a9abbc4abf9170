#pragma once
// The real player (`vorngame`) against a loopback server, for tests and the patch benchmark: an
// application folder with the demo content of version 1 built in (the built hot-update module among the
// code files), version 2 in a delivery folder, GlobalSetting pointed at the server, and the player run as
// a child process with its output in a log file.
//
//   PlayerContent content{sourceDir, codeDir};
//   PlayerApp app = PlayerApp::Make(work, content);   // app.ServerRoot() is what the server serves
//   app.PointAt(server.BaseUrl());
//   PlayerRun run = PlayerRun::Start(playerBinary, app.AppDir(), dataDir, {"--auto-ok", ...});
//   int code = run.Wait(60);   // exit code; run.Log() is its output

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorn::test {

struct PlayerContent {
    std::filesystem::path sourceDir;  // the repository: content/ is read from here
    std::filesystem::path codeDir;    // holds Codes/ with the built module and metadata images
    int smallBundles = 0;             // extra bundles of version 2, one small file each, never built in
    std::size_t smallBundleBytes = 4096;
};

class PlayerApp {
public:
    static PlayerApp Make(const std::filesystem::path& work, const PlayerContent& content);
    const std::filesystem::path& AppDir() const { return app_; }
    // Serve this folder: it holds cdn/google/pc/v<app version>/ with version 2.
    const std::filesystem::path& ServerRoot() const { return serve_; }
    std::filesystem::path DeliveryDir() const;
    // Writes GlobalSetting (Host play mode) with the server's address.
    void PointAt(const std::string& baseUrl) const;
    // The bundle file names of version 2, and the SHA-256 of every bundle either version made.
    const std::vector<std::string>& DeliveredFiles() const { return files_; }
    bool IsKnownHash(const std::string& sha256) const;

private:
    std::filesystem::path app_, serve_;
    std::string appVersion_;
    std::vector<std::string> files_, hashes_;
};

class PlayerRun {
public:
    struct Options {
        // Runs the player without the rights that let root write anywhere (so permissions hold for it).
        bool withoutOverrideRights = false;
    };
    static PlayerRun Start(const std::filesystem::path& binary, const std::filesystem::path& appDir,
                           const std::filesystem::path& dataDir, const std::vector<std::string>& args,
                           const std::filesystem::path& logFile, Options options);
    static PlayerRun Start(const std::filesystem::path& binary, const std::filesystem::path& appDir,
                           const std::filesystem::path& dataDir, const std::vector<std::string>& args,
                           const std::filesystem::path& logFile) {
        return Start(binary, appDir, dataDir, args, logFile, Options{});
    }
    // The player with exactly these arguments (no folders added).
    static PlayerRun StartWithArguments(const std::filesystem::path& binary, const std::vector<std::string>& args,
                                        const std::filesystem::path& logFile, Options options);
    static PlayerRun StartWithArguments(const std::filesystem::path& binary, const std::vector<std::string>& args,
                                        const std::filesystem::path& logFile) {
        return StartWithArguments(binary, args, logFile, Options{});
    }
    PlayerRun(PlayerRun&& other) noexcept;
    PlayerRun& operator=(PlayerRun&&) = delete;
    ~PlayerRun();

    // The exit code, or -1 when it was killed (also after `seconds` without ending).
    int Wait(double seconds);
    bool HasEnded();
    std::string Log() const;

private:
    PlayerRun() = default;
    pid_t pid_ = -1;
    int status_ = -1;
    std::filesystem::path log_;
};

// Every file below `dataDir`: path, size and modification time, for comparing before and after.
std::vector<std::string> SnapshotFiles(const std::filesystem::path& dataDir);
// Sets or clears the write permission of a folder tree.
void SetWritable(const std::filesystem::path& root, bool writable);

}  // namespace vorn::test
