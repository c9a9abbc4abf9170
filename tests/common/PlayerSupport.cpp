/*
 * Prepares an application with two content versions and runs the player binary on it as a child
 * process. PlayerApp::Make builds version 1 into a copy of the app and version 2 into the delivery
 * folder, and PointAt then sets the address the app downloads from. PlayerRun owns the child from
 * fork until it is reaped and sends its output to a log file. The last two functions record the
 * state of a data folder and switch its write permission.
 */
#include "tests/common/PlayerSupport.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/assets/Hashing.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace vorn::test {

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

PlayerApp PlayerApp::Make(const fs::path& work, const PlayerContent& content) {
    PlayerApp app;
    app.app_ = work / "app";
    app.serve_ = work / "serve";
    const fs::path source = content.sourceDir / "content";
    fs::create_directories(app.app_);
    // Version 1 is built into this copy and PointAt changes it later, so the source content stays
    // untouched.
    fs::copy(source / "app", app.app_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const auto appJson = nlohmann::json::parse(ReadText(app.app_ / "app.json"));
    // Must be set before the builds below, because DeliveryDir puts it in the path: "1.0.0" gives
    // a last folder "v1.0.0".
    app.appVersion_ = appJson.value("version", "1.0.0");

    // The content of both versions: the demo's folders and rules, plus the small bundles in version 2.
    auto contentOf = [&](int version) {
        const fs::path dir = work / ("content" + std::to_string(version));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const char* folder : {"Settings", "Strings", "UI"})
            fs::copy(source / folder, dir / folder, fs::copy_options::recursive);
        auto rules = nlohmann::json::parse(ReadText(source / "package.json"));
        if (version == 2) {
            // The fixed seed gives the same bundle bytes on every run.
            std::mt19937_64 random(42);
            for (int i = 0; i < content.smallBundles; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "s%05d", i);
                std::string bytes(content.smallBundleBytes, '\0');
                for (auto& b : bytes) b = static_cast<char>(random());
                WriteText(dir / "Small" / name / "data.bytes", bytes);
                rules["bundles"].push_back({{"name", name},
                                            {"include", {std::string("Small/") + name + "/**"}},
                                            {"scramble", "none"},
                                            {"builtin", false}});
            }
        }
        WriteText(dir / "package.json", rules.dump(1));
        return dir;
    };
    const auto keys = assets::GenerateEd25519KeyPair();
    std::map<std::string, fs::path> codeFiles;
    // The keys are paths relative to codeDir with forward slashes, so they begin with "Codes/".
    for (const auto& entry : fs::recursive_directory_iterator(content.codeDir / "Codes"))
        if (entry.is_regular_file())
            codeFiles[fs::relative(entry.path(), content.codeDir).generic_string()] = entry.path();
    // Both versions are signed with the same key pair. Version 1 goes into the app, version 2 into
    // the folder to be served.
    for (int version : {1, 2}) {
        pack::BuildOptions options;
        options.contentDir = contentOf(version);
        options.version = std::to_string(version);
        options.privateKey = keys.privateKey;
        options.extraFiles = codeFiles;
        if (version == 1)
            options.builtinAppDir = app.app_;
        else
            options.deliveryDir = app.DeliveryDir();
        const pack::BuildResult built = pack::BuildPackage(options);
        for (const auto& b : built.manifest.bundles) {
            // Hashes are kept for both versions, file names only for version 2, the one that is
            // downloaded.
            app.hashes_.push_back(b.sha256);
            if (version == 2) app.files_.push_back(b.file);
        }
        fs::remove_all(options.contentDir);
    }
    // IsKnownHash uses a binary search, which needs this order. A hash that occurs in both
    // versions stays twice and does no harm.
    std::sort(app.hashes_.begin(), app.hashes_.end());
    // Servers whose workers run as another user must read what they serve.
    std::error_code ec;
    for (const fs::path& dir : {work, app.serve_})
        fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(app.serve_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(),
                        fs::perms::others_read | (it->is_directory() ? fs::perms::others_exec : fs::perms::none),
                        fs::perm_options::add, ec);
    return app;
}

fs::path PlayerApp::DeliveryDir() const { return serve_ / "cdn" / "google" / "pc" / ("v" + appVersion_); }

void PlayerApp::PointAt(const std::string& baseUrl) const { pack::SetDeliveryAddress(app_, baseUrl); }

bool PlayerApp::IsKnownHash(const std::string& sha256) const {
    return std::binary_search(hashes_.begin(), hashes_.end(), sha256);
}

PlayerRun PlayerRun::Start(const fs::path& binary, const fs::path& appDir, const fs::path& dataDir,
                           const std::vector<std::string>& args, const fs::path& logFile, Options options) {
    std::vector<std::string> all = {"--app-dir", appDir.string(), "--data-dir", dataDir.string()};
    all.insert(all.end(), args.begin(), args.end());
    return StartWithArguments(binary, all, logFile, options);
}

PlayerRun PlayerRun::StartWithArguments(const fs::path& binary, const std::vector<std::string>& args,
                                        const fs::path& logFile, Options options) {
    // The strings and the pointers to them are built before the fork, because the child must not
    // allocate. argv must not change once raw points into it.
    std::vector<std::string> argv = {binary.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    // The descriptor itself closes at exec; the copies on 1 and 2 do not inherit that flag, so the
    // player keeps its output.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) throw std::runtime_error("cannot create " + logFile.string());
    // Root normally ignores permission bits, so a folder made read-only would still be writable
    // for the player. For other users there is nothing to drop.
    const bool dropRights = options.withoutOverrideRights && ::geteuid() == 0;
    PlayerRun run;
    run.log_ = logFile;
    // Only async-signal-safe calls between fork and exec: the test process has threads.
    const pid_t pid = ::fork();
    // The child reports a failure through its exit code: 119 to 121 for the steps that drop
    // rights, 127 when exec fails. Wait returns that code like one from the player.
    if (pid == 0) {
        ::dup2(log, 1);
        ::dup2(log, 2);
        if (dropRights) {
            // Out of the bounding set, or exec gives root every capability again.
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) ::_exit(119);
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            // Version 3 of the interface holds the capabilities in two words of 32 bits.
            __user_cap_data_struct data[2] = {};
            if (::syscall(SYS_capget, &header, data) != 0) ::_exit(120);
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                // Capability n is bit n % 32 of word n / 32. CAP_DAC_OVERRIDE is 1, so its mask
                // clears bit 1 of word 0. The inheritable set is cleared too, since root could
                // regain the right from it at exec.
                const unsigned mask = ~(1u << (cap % 32));
                data[cap / 32].effective &= mask;
                data[cap / 32].permitted &= mask;
                data[cap / 32].inheritable &= mask;
            }
            if (::syscall(SYS_capset, &header, data) != 0) ::_exit(121);
        }
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    ::close(log);
    // Checked after the log descriptor is closed, so a failed fork does not leak it.
    if (pid < 0) throw std::runtime_error("cannot start " + binary.string());
    run.pid_ = pid;
    return run;
}

// The source gives up its pid, or its destructor would kill the child that now belongs to this
// object.
PlayerRun::PlayerRun(PlayerRun&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_), log_(std::move(other.log_)) {}

// A child still running is killed and then waited for, so that no zombie process stays behind.
PlayerRun::~PlayerRun() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool PlayerRun::HasEnded() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    // Once reaped, the pid may be given to another process, so it is forgotten here and no later
    // call can signal or wait for it.
    pid_ = -1;
    // Death by a signal gives -1, as a timeout in Wait does.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

// Polls every 10 ms and kills the child at the deadline. If the child was already reaped, the
// stored status comes back at once.
int PlayerRun::Wait(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!HasEnded()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            status_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

std::string PlayerRun::Log() const { return ReadText(log_); }

// Gives one sorted line per entry, folders included, with path, size and modification time, so two
// snapshots can be compared directly. A missing folder gives an empty list.
std::vector<std::string> SnapshotFiles(const fs::path& dataDir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dataDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        // The nanoseconds are a plain count without leading zeros, so 5 ns appears as ".5"; the
        // text is for comparison, not for reading back as a time.
        out.push_back(fs::relative(it->path(), dataDir).generic_string() + " " + std::to_string(info.st_size) + " " +
                      std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Changes the write bits alone, so a read-only tree can still be walked. Adding does not restore
// earlier modes: 0644 becomes 0444 and then 0666. Entries that cannot be changed are passed over
// silently.
void SetWritable(const fs::path& root, bool writable) {
    const auto change = [&](const fs::path& p) {
        std::error_code ec;
        fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        writable ? fs::perm_options::add : fs::perm_options::remove, ec);
    };
    std::error_code ec;
    // The iterator does not yield the root itself, so it is changed separately.
    if (writable) change(root);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        change(it->path());
    if (!writable) change(root);
}

}  // namespace vorn::test
