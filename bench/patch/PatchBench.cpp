// The patch pipeline as a player sees it: the engine stepped at 60 frames a second in real time while the
// resource downloader fetches a package, against curl fetching the same files with ten parallel transfers
// in the same run. Two sets (many small bundles; a few large ones), two servers on free loopback ports
// (nginx and vorn-cdn, each its own process), then the real player patching a few thousand small bundles,
// and the "nothing to download" check over manifests of 20 000 and 100 000 bundles.
//
//   [VORN_BENCH_TMP=/dev/shm] bench_patch [--benchmark_filter=...]
//
// Prints, at the end, the medians and ratios beside their targets: the downloader at 0.8 of curl or better
// against nginx on both sets; vorn-cdn serving at least half of nginx's files a second on the small set; the
// check within 10 ms and 50 ms.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/AssetServices.h"
#include "platform/assets/AssetSystem.h"
#include "platform/assets/Hashing.h"
#include "platform/assets/Manifest.h"
#include "platform/assets/PackageLayout.h"
#include "platform/engine/Engine.h"
#include "platform/http/Request.h"
#include "platform/task/PlayerLoop.h"
#include "tests/common/PlayerSupport.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace vorn::assets;
using Clock = std::chrono::steady_clock;

// One test set: `bundles` bundles of `bytes` bytes each. The name is also the folder below
// `serve`, the last part of the remote address and the key into `World::sets`, so these have to
// agree.
struct SetSpec {
    const char* name;  // also the package name
    int bundles;
    std::size_t bytes;
};
// Small comes to 2000 x 4 KiB, about 7.8 MiB, where the cost per file dominates; Large comes to 8
// x 16 MiB = 128 MiB, where throughput does. Small must stay first, because Report takes its file
// count from `Sets[0]`.
const SetSpec Sets[] = {{"Small", 2000, 4 * 1024}, {"Large", 8, 16 * 1024 * 1024}};
const char* const Servers[] = {"nginx", "vorn-cdn"};
// The "nothing to download" check over manifests of these many bundles, every one in the cache; the targets
// (milliseconds, on a quiet machine) beside them.
struct CheckSpec {
    int bundles;
    double targetMs;
};
const CheckSpec Checks[] = {{20000, 10}, {100000, 50}};
// Prepare names the package on disk with this, and the timed check finds its bundles folder with
// it: 20000 gives "Check20000".
std::string CheckPackage(int bundles) { return "Check" + std::to_string(bundles); }
// The 2000 is repeated in the name PlayerPatch is registered under, and the bundle size of 4096 in
// the text Report prints; change them together.
constexpr int PlayerSmallBundles = 2000;

// The remote address hook, pointed at one server or the other between runs.
class BenchRemote : public IRemoteServices {
public:
    // Holds no trailing slash, since both getters add one. Downloader rewrites it before its runs,
    // and the package sees the change because it was given this same object. Main and fallback
    // addresses are equal, so a retry stays on the server being measured.
    std::string base;
    std::string GetRemoteMainURL(const std::string& fileName) override { return base + "/" + fileName; }
    std::string GetRemoteFallbackURL(const std::string& fileName) override { return base + "/" + fileName; }
};

// A server process and its loopback port. A pid of 0 means nothing is running, which is what Spawn
// returns on failure and what Stop leaves behind.
struct Child {
    pid_t pid = 0;
    int port = 0;
};

// What Prepare leaves for the runs of one set. `files` holds the names as served below the set's
// folder: curl builds its arguments from them, and the downloader's count is compared with their
// number. `bytes` is the sum of the built bundles, used for throughput and for the size Report
// prints.
struct SetState {
    vorn::Ref<ResourcePackage> package;
    vorn::Ref<BenchRemote> remote;
    std::vector<std::string> files;
    std::uint64_t bytes = 0;
};

// State shared by preparation, benchmarks and report. The paths all lie below `root`, so deleting
// that one folder removes everything written.
struct World {
    fs::path root, app, data, serve, curlOut;
    Child nginx, cdn;
    std::map<std::string, SetState> sets;
    std::map<int, vorn::Ref<ResourcePackage>> checked;  // by bundle count
    // Samples in seconds by "what/set/server", over every repetition: the medians are reported.
    std::map<std::string, std::vector<double>> seconds;
    // By bundle count and whether the kept "nothing missing" result was made stale first.
    std::map<std::pair<int, bool>, std::vector<double>> checkSeconds;
    // Neither filled in by the runs nor read by Report.
    std::string playerNote;
};

// Built on first use and destroyed after main returns, so Cleanup has to empty the package
// references itself while the engine and the asset system still exist.
World& W() {
    static World w;
    return w;
}

void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void WriteText(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Fills eight bytes per draw, so 4096 bytes take 512 draws; a tail shorter than eight bytes would
// stay zero, which neither set size has. The same seed gives the same bytes on each run of the
// program.
std::vector<std::uint8_t> Random(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t v = random();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    return bytes;
}

// Takes a copy because sorting reorders it. {3, 1, 2} gives 2 and {1, 2, 3, 4} gives 2.5. The 0
// for no samples is what Report reads as "this case did not run".
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Starts a program found through PATH and returns its pid, or 0 if it could not be started. A
// descriptor below 0 sends that stream to /dev/null. The arguments come by value because argv
// needs writable strings that live until the spawn call returns. The caller has to reap the child,
// through Stop or waitpid.
pid_t Spawn(std::vector<std::string> args, int stdoutFd, int stderrFd = -1) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made in the child does not carry close-on-exec, so a pipe opened with
    // O_CLOEXEC still reaches the program as its stdout while the original descriptors close.
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (stderrFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Reports failure through its return value, an error number, and not through errno.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Signals the child and blocks until it has ended, so its files are no longer in use on return.
// Doing nothing for pid 0 lets Cleanup run after a preparation that failed before the servers were
// started, and makes a second call harmless.
void Stop(Child& child, int signal) {
    if (!child.pid) return;
    ::kill(child.pid, signal);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    child.pid = 0;
}

// Tells whether a TCP connection to the loopback port is accepted. No request is sent; the
// connection is closed at once.
bool Answers(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Binds to port 0, left so by the zeroed address, which makes the kernel choose a port, then asks
// which one it was. The socket is closed before returning, so another process can take the port in
// between; StartNginx therefore tries up to ten times.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), size);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(s);
    return ntohs(a.sin_port);
}

// nginx in the foreground with its own configuration, logs and temp files below `dir`, on a free port.
Child StartNginx(const fs::path& dir, const fs::path& serve) {
    fs::create_directories(dir / "logs");
    fs::create_directories(dir / "tmp");
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int port = FreePort();
        // Written anew for each attempt because the port is part of it. "daemon off" keeps the
        // spawned pid the nginx master, so Stop reaches it. The temp paths keep nginx out of the
        // system's own folders, and the high keepalive limit lets one connection carry all 2000
        // small files without being closed on the way.
        WriteText(dir / "nginx.conf", "daemon off;\nworker_processes 2;\npid " + (dir / "nginx.pid").string() +
                                          ";\nerror_log " + (dir / "logs/error.log").string() +
                                          " warn;\nevents { worker_connections 512; }\nhttp {\n"
                                          "  default_type application/octet-stream;\n  access_log off;\n"
                                          "  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 100000;\n"
                                          "  client_body_temp_path " +
                                          (dir / "tmp/body").string() +
                                          ";\n"
                                          "  proxy_temp_path " +
                                          (dir / "tmp/proxy").string() +
                                          ";\n"
                                          "  fastcgi_temp_path " +
                                          (dir / "tmp/fastcgi").string() +
                                          ";\n"
                                          "  uwsgi_temp_path " +
                                          (dir / "tmp/uwsgi").string() +
                                          ";\n"
                                          "  scgi_temp_path " +
                                          (dir / "tmp/scgi").string() +
                                          ";\n"
                                          "  server { listen 127.0.0.1:" +
                                          std::to_string(port) + "; root " + serve.string() + "; }\n}\n");
        Child child;
        child.pid = Spawn(
            {"nginx", "-p", dir.string(), "-c", (dir / "nginx.conf").string(), "-e", (dir / "logs/error.log").string()},
            -1);
        if (!child.pid) throw std::runtime_error("cannot start nginx (is nginx-light installed?)");
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // Polls every 20 ms for up to ten seconds. A connection that succeeds ends the wait; a
        // child that has already exited ends this attempt early, and the next one picks a new
        // port.
        while (Clock::now() < deadline) {
            if (Answers(port)) {
                child.port = port;
                return child;
            }
            int status = 0;
            if (::waitpid(child.pid, &status, WNOHANG) == child.pid) break;  // the port was taken meanwhile
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop(child, SIGKILL);
    }
    throw std::runtime_error("nginx did not start; see " + (dir / "logs/error.log").string());
}

// vorn-cdn on a free port; waits (bounded) for its "listening on 127.0.0.1:PORT" line.
Child StartCdn(const fs::path& serve) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    Child child;
    // Port 0 leaves the choice to vorn-cdn, which then prints it; its stdout is the pipe, so the
    // port can be read from there and no retry loop is needed.
    child.pid = Spawn({VORN_CDN_PATH, serve.string(), "--port", "0", "--log", "/dev/null"}, pipeFds[1]);
    ::close(pipeFds[1]);
    if (!child.pid) throw std::runtime_error("cannot start vorn-cdn");
    const std::string ready = "listening on 127.0.0.1:";
    std::string output;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The line may arrive in pieces, so output is gathered until a newline is there. This process
    // has closed its own copy of the write end, so if vorn-cdn dies the read returns 0 and throws
    // at once instead of sitting out the ten seconds.
    while (output.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) throw std::runtime_error("vorn-cdn did not report its port in time");
        pollfd p{pipeFds[0], POLLIN, 0};
        // Nothing to read yet, or an interrupted wait: go round again, where the deadline is
        // checked.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) throw std::runtime_error("vorn-cdn exited before listening");
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    const auto at = output.find(ready);
    if (at == std::string::npos) throw std::runtime_error("unexpected vorn-cdn output: " + output);
    child.port = std::atoi(output.c_str() + at + ready.size());
    return child;
}

// Any name but "nginx" means vorn-cdn, so a third entry in `Servers` needs a case here.
int PortOf(const std::string& server) { return server == "nginx" ? W().nginx.port : W().cdn.port; }

// What the player sees: one engine frame every 1/60 s of real time until `done`.
void StepAt60Fps(const std::function<bool()>& done) {
    // About 16.7 ms. A step that takes 5 ms is followed by some 11.7 ms of sleep; one that
    // overruns gets no sleep, and the next frame is timed from its own start, so lost time is not
    // caught up.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    while (true) {
        const auto start = Clock::now();
        vorn::engine::Engine::Step(1.0f / 60.0f);
        // Asked after the step and before the sleep, so at least one frame runs and the rest of
        // the last frame is not added to the measured time. Work that finishes during a sleep is
        // noticed after the next step, up to about a frame later.
        if (done()) return;
        std::this_thread::sleep_until(start + period);
    }
}

// Creates a package in host play mode and steps the engine until its initialization ends, so the
// engine and the asset system must have been started first. Failure throws, which in Prepare leads
// to Cleanup and exit code 1.
vorn::Ref<ResourcePackage> InitHost(const std::string& name, const vorn::Ref<BenchRemote>& remote) {
    auto package = AssetSystem::CreatePackage(name);
    HostPlayModeParameters parameters;
    parameters.decryptionServices = vorn::MakeRef<VornGame::Loader::GameDecryptionServices>();
    parameters.deliveryQueryServices = vorn::MakeRef<VornGame::Loader::DefaultDeliveryQueryServices>();
    parameters.remoteServices = remote;
    auto init = package->InitializeAsync(parameters);
    StepAt60Fps([&] { return init->IsDone(); });
    if (init->Status() != EOperationStatus::Succeed) throw std::runtime_error("init failed: " + init->Error());
    return package;
}

// One package per set, every bundle one file fetched from the server; a 20,000-bundle manifest built in
// with every bundle in the cache.
void Prepare() {
    World& w = W();
    // VORN_BENCH_TMP picks the file system (a disk's write-back can be slower than tmpfs).
    const char* tmp = std::getenv("VORN_BENCH_TMP");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-bench-patch-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
    w.root = pattern;
    w.app = w.root / "app";
    w.data = w.root / "data";
    w.serve = w.root / "serve";
    w.curlOut = w.root / "curl";
    // mkdtemp creates the folder for its owner alone. When nginx is started as root its workers
    // run as another user, so others need to read and pass through this folder and, further down,
    // the served tree.
    fs::permissions(w.root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);

    // One key pair serves all packages: the builder signs the two sets with it, and the check
    // manifests below are signed by hand with the same private key.
    const auto keys = GenerateEd25519KeyPair();
    for (const SetSpec& set : Sets) {
        const fs::path content = w.root / "content" / set.name;
        nlohmann::json bundles = nlohmann::json::array();
        for (int i = 0; i < set.bundles; ++i) {
            const std::string name = std::string(set.name) + std::to_string(i);
            // The seeds differ for all bundles of both sets: Small runs from 4096 to 1999 * 7919 +
            // 4096 = 15834177, below Large's first, 16777216. No two bundles therefore start from
            // the same generator state.
            WriteBytes(content / name / "data.bytes",
                       Random(set.bytes, static_cast<std::uint64_t>(i) * 7919 + set.bytes));
            // One folder per bundle, matched by its own include pattern. "builtin" is false so
            // that the bundle has to come from the server.
            bundles.push_back({{"name", name}, {"include", {name + "/**"}}, {"scramble", "none"}, {"builtin", false}});
        }
        WriteText(content / "package.json", nlohmann::json({{"package", set.name}, {"bundles", bundles}}).dump());
        vorn::pack::BuildOptions options;
        options.contentDir = content;
        options.version = "1";
        options.privateKey = keys.privateKey;
        options.builtinAppDir = w.app;
        // Has to match the address Downloader and Curl build, which ends in the set's name.
        options.deliveryDir = w.serve / set.name;
        const vorn::pack::BuildResult built = vorn::pack::BuildPackage(options);
        SetState& state = w.sets[set.name];
        // The served file names are decided by the builder, so they are taken from its manifest
        // and not from the names made up above.
        for (const auto& b : built.manifest.bundles) {
            state.files.push_back(b.file);
            state.bytes += b.size;
        }
        // The raw content is not needed once packed; for Large this gives back 128 MiB, which
        // counts when the folder is in memory.
        fs::remove_all(content);
    }
    // Folders also need the execute bit to be entered. The walk visits what lies below `serve` but
    // not `serve` itself, hence the separate call after it.
    for (auto it = fs::recursive_directory_iterator(w.serve); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(),
                        fs::perms::others_read | (it->is_directory() ? fs::perms::others_exec : fs::perms::none),
                        fs::perm_options::add);
    fs::permissions(w.serve, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);

    // The large manifests: bundle sizes only matter to the check, which never hashes.
    for (const CheckSpec& check : Checks) {
        const std::string package = CheckPackage(check.bundles);
        Manifest manifest;
        manifest.package = package;
        manifest.version = "1";
        for (int i = 0; i < check.bundles; ++i) {
            BundleInfo b;
            b.name = "b" + std::to_string(i);
            // A digest of the package and bundle name, not of the cached file's content, which is
            // just bytes of value 1. It serves to give each bundle its own file name.
            b.sha256 = Sha256Hex(AsBytes(package + b.name));
            b.file = BundleFileName(b.name, b.sha256);
            // Sizes cycle from 1 to 97 bytes: bundle 0 has 1, bundle 96 has 97, bundle 97 has 1
            // again. The cached file written below must have exactly this size.
            b.size = 1 + static_cast<std::uint64_t>(i % 97);
            manifest.bundles.push_back(b);
        }
        manifest.Reindex();
        // Serialized once, because the manifest file, its hash and its signature must all cover
        // the same bytes.
        const std::string text = manifest.ToJson();
        const BuiltinLayout builtin = BuiltinLayout::For(w.app, package);
        WriteText(builtin.root / VersionFileName(package), "1\n");
        WriteText(builtin.root / ManifestFileName(package, "1"), text);
        WriteText(builtin.root / HashFileName(package, "1"), Sha256Hex(AsBytes(text)) + "\n");
        WriteText(builtin.root / SignatureFileName(package, "1"), ToHex(Ed25519Sign(keys.privateKey, AsBytes(text))));
        WriteText(builtin.PublicKey(), PublicKeyToPem(keys.publicKey));
        const CacheLayout cache = CacheLayout::For(w.data, package);
        for (const BundleInfo& b : manifest.bundles)
            WriteBytes(cache.BundlePath(b), std::vector<std::uint8_t>(b.size, 1));
    }

    // Stored in the World as soon as it is up, so Cleanup can stop nginx even if a later step of
    // the preparation throws.
    w.nginx = StartNginx(w.root / "nginx", w.serve);
    w.cdn = StartCdn(w.serve);

    // Comes after the built-in and cached files are on disk, and before InitHost, which steps the
    // engine while it waits.
    vorn::engine::Engine::Start({w.app.string(), w.data.string()});
    AssetSystem::Initialize(30);
    for (const SetSpec& set : Sets) {
        SetState& state = w.sets[set.name];
        state.remote = vorn::MakeRef<BenchRemote>();
        state.package = InitHost(set.name, state.remote);
    }
    // Nothing ever sets a base address on these remotes: the manifests are built in and the
    // bundles cached, so the check involves neither server.
    for (const CheckSpec& check : Checks)
        w.checked[check.bundles] = InitHost(CheckPackage(check.bundles), vorn::MakeRef<BenchRemote>());
}

// Runs at the normal end and after a failed preparation. Package references go first, then the
// asset system, the HTTP client and the engine that used them, then the servers, and last the
// folder they all worked in.
void Cleanup() {
    World& w = W();
    w.sets.clear();
    w.checked.clear();
    AssetSystem::DestroyAll();
    vorn::http::Client::Shutdown();
    vorn::engine::Engine::Reset();
    // SIGQUIT asks nginx for a graceful shutdown.
    Stop(w.nginx, SIGQUIT);
    Stop(w.cdn, SIGTERM);
    std::error_code ec;
    // The overload with an error code keeps a file that cannot be deleted from throwing out of the
    // clean-up.
    fs::remove_all(w.root, ec);
}

// Gives keys such as "downloader/Small/nginx". Report looks samples up by the same string, so a
// spelling that differs shows up as a case without samples.
std::string Key(const char* what, const std::string& set, const std::string& server) {
    return std::string(what) + "/" + set + "/" + server;
}

// Times a full fetch of one set with the engine running at 60 frames a second. The sample runs
// from creating the downloader to the frame in which it reports being done, so it includes working
// out what is missing.
void Downloader(benchmark::State& state, std::string set, std::string server) {
    World& w = W();
    SetState& s = w.sets.at(set);
    s.remote->base = "http://127.0.0.1:" + std::to_string(PortOf(server)) + "/" + set;
    const fs::path bundles = CacheLayout::For(w.data, set).BundlesDir();
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the package's cache outside the timing, so that each iteration has the whole set
        // to fetch.
        fs::remove_all(bundles);
        state.ResumeTiming();
        const auto start = Clock::now();
        auto downloader = s.package->CreateResourceDownloader(10, 3, 60);
        downloader->BeginDownload();
        StepAt60Fps([&] { return downloader->IsDone(); });
        w.seconds[Key("downloader", set, server)].push_back(
            std::chrono::duration<double>(Clock::now() - start).count());
        if (downloader->Status() != EOperationStatus::Succeed) {
            state.SkipWithError(downloader->Error().c_str());
            break;
        }
        // Expects 2000 for Small and 8 for Large. A smaller count would mean some bundles were not
        // fetched, and the time could not be set against curl's.
        if (downloader->TotalDownloadCount() != static_cast<int>(s.files.size())) {
            state.SkipWithError("count");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(s.bytes) * state.iterations());
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(s.files.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

// Fetches the same files with one curl process, whose start and exit are part of the measured
// time. Passing all files in a single command lets curl reuse its connections, as a fair reference
// for the downloader needs.
void Curl(benchmark::State& state, std::string set, std::string server) {
    World& w = W();
    const SetState& s = w.sets.at(set);
    const std::string base = "http://127.0.0.1:" + std::to_string(PortOf(server)) + "/" + set + "/";
    // "-f" turns an HTTP error into a failing exit code; without it an error page would be saved
    // and counted as a file.
    std::vector<std::string> args = {"curl", "--parallel", "--parallel-max", "10",
                                     "-s",   "-f",         "--output-dir",   w.curlOut.string()};
    for (const auto& file : s.files) {
        args.push_back("-o");
        args.push_back(file);
        args.push_back(base + file);
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(w.curlOut);
        // curl does not create the folder given to --output-dir by default, so it has to exist
        // before the timed part.
        fs::create_directories(w.curlOut);
        state.ResumeTiming();
        const auto start = Clock::now();
        const pid_t pid = Spawn(args, -1);
        if (!pid) {
            state.SkipWithError("cannot start curl");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        w.seconds[Key("curl", set, server)].push_back(std::chrono::duration<double>(Clock::now() - start).count());
        // Death by a signal counts as a failure too, not just a non-zero exit code.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(s.bytes) * state.iterations());
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(s.files.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

// The real player, fresh data folder each time, patching the demo content plus a few thousand small
// bundles from nginx; then the same player with everything in place (its start-up without a patch).
void PlayerPatch(benchmark::State& state) {
    World& w = W();
    const fs::path work = w.root / "player";
    vorn::test::PlayerContent content{VORN_SOURCE_DIR, VORN_CODE_DIR, PlayerSmallBundles, 4096};
    const vorn::test::PlayerApp app = vorn::test::PlayerApp::Make(work, content);
    // Its own nginx, since the player's content has another root than the two sets. It has to be
    // up before PointAt, which needs the port.
    Child server = StartNginx(work / "nginx", app.ServerRoot());
    app.PointAt("http://127.0.0.1:" + std::to_string(server.port));
    const std::vector<std::string> args = {"--auto-ok", "--press-start", "--require-start", "--frames", "7200"};
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(work / "data");
        state.ResumeTiming();
        const auto start = Clock::now();
        auto run =
            vorn::test::PlayerRun::Start(VORN_PLAYER_PATH, app.AppDir(), work / "data", args, work / "patch.log");
        const int code = run.Wait(120);
        w.seconds["player/patch"].push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (code != 0) {
            state.SkipWithError(("player failed: " + run.Log().substr(0, 2000)).c_str());
            break;
        }
        // The second run keeps the data folder the first one filled. It is left out of the
        // benchmark's own time and measured with a separate clock, so that Report can subtract it
        // from the patch run.
        state.PauseTiming();
        const auto again = Clock::now();
        auto second =
            vorn::test::PlayerRun::Start(VORN_PLAYER_PATH, app.AppDir(), work / "data", args, work / "again.log");
        if (second.Wait(120) != 0) {
            state.SkipWithError("second player run failed");
            break;
        }
        w.seconds["player/nothing"].push_back(std::chrono::duration<double>(Clock::now() - again).count());
        state.ResumeTiming();
    }
    // This server is a local and not part of the World, so Cleanup would not stop it.
    Stop(server, SIGQUIT);
}

// `full`: the bundles folder's time is moved before each run (as a download or clean-up would), so the kept
// result is stale and every bundle is checked; otherwise the result kept by the first run stands.
void NothingToDownload(benchmark::State& state, int bundles, bool full) {
    World& w = W();
    const fs::path folder = CacheLayout::For(w.data, CheckPackage(bundles)).BundlesDir();
    // Starts an hour back and goes up one second per iteration: with the clock at 10000 the
    // folder's modification time becomes 6401, then 6402. The change is thus visible even on a
    // file system that stores whole seconds.
    std::time_t stamp = std::time(nullptr) - 3600;
    for (auto _ : state) {
        if (full) {
            const timespec times[2] = {{stamp, 0}, {++stamp, 0}};
            ::utimensat(AT_FDCWD, folder.c_str(), times, 0);
        }
        // The sample starts after the folder's time was moved, so the figures in Report leave that
        // call out, while the library's own time includes it.
        const auto start = Clock::now();
        auto downloader = w.checked.at(bundles)->CreateResourceDownloader(10, 3, 60);
        benchmark::DoNotOptimize(downloader->TotalDownloadCount());
        w.checkSeconds[{bundles, full}].push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (downloader->TotalDownloadCount() != 0) state.SkipWithError("something to download");
    }
}

// Adds the cases under names that --benchmark_filter can select. Three iterations in each of three
// repetitions give Report nine samples per downloader or curl case. Real time is used because the
// work happens largely in other processes or between frames, where this thread's CPU time would
// miss it.
void Register() {
    for (const SetSpec& set : Sets)
        for (const char* server : Servers) {
            const std::string suffix = std::string(set.name) + "/" + server;
            benchmark::RegisterBenchmark(("Downloader60fps/" + suffix).c_str(), Downloader, set.name, server)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->Repetitions(3)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("Curl/" + suffix).c_str(), Curl, set.name, server)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->Repetitions(3)
                ->UseRealTime();
        }
    benchmark::RegisterBenchmark("PlayerPatch/2000x4KiB/nginx", PlayerPatch)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->UseRealTime();
    // No iteration count is set here, so the library calls the function with growing counts until
    // the run is long enough; samples from those trial calls also go into the medians.
    for (const CheckSpec& check : Checks)
        for (const bool full : {true, false})
            benchmark::RegisterBenchmark(
                ("NothingToDownload/" + std::to_string(check.bundles) + (full ? "/full" : "/kept")).c_str(),
                NothingToDownload, check.bundles, full)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
}

// Prints from the samples the runs stored, so cases left out by a filter are skipped. It reads the
// sets' sizes and must run before Cleanup empties them.
void Report() {
    World& w = W();
    const auto median = [&](const std::string& key) {
        auto it = w.seconds.find(key);
        return it == w.seconds.end() ? 0.0 : Median(it->second);
    };
    std::printf("\nmedians (engine stepped at 60 fps in real time; curl --parallel-max 10, same run):\n");
    for (const SetSpec& set : Sets) {
        const double mib = static_cast<double>(w.sets.at(set.name).bytes) / (1024.0 * 1024.0);
        std::printf("  %s set: %d x %zu KiB = %.1f MiB\n", set.name, set.bundles, set.bytes / 1024, mib);
        for (const char* server : Servers) {
            // The ratio is curl's time over the downloader's: 85 ms against 100 ms gives 0.85,
            // which meets the target, and above 1 the downloader is the faster one.
            const double d = median(Key("downloader", set.name, server)), c = median(Key("curl", set.name, server));
            if (d <= 0 || c <= 0) continue;
            std::printf("    %-8s downloader %7.1f ms (%7.0f files/s)   curl %7.1f ms (%7.0f files/s)   ratio %.2f%s\n",
                        server, d * 1000, set.bundles / d, c * 1000, set.bundles / c, c / d,
                        std::string(server) == "nginx" ? " (target >= 0.80)" : "");
        }
    }
    // Both medians cover the same 2000 files, so the ratio of files per second is the inverse
    // ratio of times: 0.30 s for vorn-cdn against 0.15 s for nginx gives 0.50.
    const double cdnCurl = median(Key("curl", "Small", "vorn-cdn")), nginxCurl = median(Key("curl", "Small", "nginx"));
    if (cdnCurl > 0 && nginxCurl > 0)
        std::printf(
            "  small set, curl: vorn-cdn serves %.0f files/s, nginx %.0f files/s: %.2f of nginx (target >= 0.50)\n",
            Sets[0].bundles / cdnCurl, Sets[0].bundles / nginxCurl, nginxCurl / cdnCurl);
    // Start-up is common to both runs, so the difference estimates the patch: 3000 ms against 1200
    // ms leaves about 1800 ms.
    const double patch = median("player/patch"), nothing = median("player/nothing");
    if (patch > 0)
        std::printf(
            "  player: patch of the demo content + %d x 4 KiB bundles from nginx: %.0f ms for the whole run; "
            "the same start with nothing to fetch: %.0f ms; the patch itself about %.0f ms\n",
            PlayerSmallBundles, patch * 1000, nothing * 1000, (patch - nothing) * 1000);
    for (const CheckSpec& check : Checks) {
        auto full = w.checkSeconds.find({check.bundles, true}), kept = w.checkSeconds.find({check.bundles, false});
        if (full != w.checkSeconds.end())
            std::printf(
                "  nothing to download, %d bundles: %.2f ms checking every bundle (target <= %.0f ms on a "
                "quiet machine)\n",
                check.bundles, Median(full->second) * 1000.0, check.targetMs);
        if (kept != w.checkSeconds.end())
            std::printf("  nothing to download, %d bundles, folder unchanged since the last check: %.2f ms\n",
                        check.bundles, Median(kept->second) * 1000.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before Prepare, which already steps the engine from this thread.
    vorn::task::PlayerLoop::SetMainThread();
    // Repetitions interleaved by default, so a load change on the machine hits every case alike; a later
    // flag on the command line wins.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args = {argv[0], interleave.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    // Counted before the closing null pointer is added, since argc does not include it.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // Initialize has removed the flags it knows, so whatever is left besides the program name is a
    // mistake; leaving here avoids the long preparation.
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    try {
        Prepare();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_patch: preparation failed: %s\n", e.what());
        Cleanup();
        return 1;
    }
    Register();
    benchmark::RunSpecifiedBenchmarks();
    Report();
    benchmark::Shutdown();
    Cleanup();
    return 0;
}
