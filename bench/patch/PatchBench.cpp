// The patch pipeline on loopback: the resource downloader against curl fetching the same files with ten
// parallel transfers, both from a vorn-cdn child process, and the "nothing to download" check over a large
// manifest.
//
//   [VORN_BENCH_TMP=/dev/shm] [VORN_CDN=path/to/vorn-cdn] bench_patch [--benchmark_...]
//
// Prints the median throughputs and their ratio at the end (aim: the downloader at 0.8 of curl or better),
// and the check's median time (aim: under 100 ms for 20,000 bundles). Each download benchmark runs a few
// repetitions; on a loaded machine add --benchmark_enable_random_interleaving=true so load drifts hit both.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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
#include <random>
#include <string>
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
#include "tools/vorn-pack/PackBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace vorn::assets;

constexpr int SmallBundles = 400;
constexpr std::size_t SmallSize = 64 * 1024;
constexpr int LargeBundles = 8;
constexpr std::size_t LargeSize = 16 * 1024 * 1024;
constexpr int CheckBundles = 20000;
constexpr const char* DeliveryPath = "cdn/google/pc/v1.0.0";

struct World {
    fs::path root, app, data, serve, curlOut;
    pid_t cdn = 0;  // the vorn-cdn child
    int cdnOutput = -1;
    std::string baseUrl;
    vorn::Ref<ResourcePackage> package;  // the downloaded one
    vorn::Ref<ResourcePackage> big;      // the 20,000-bundle one
    std::vector<std::string> files;      // bundle file names on the server
    std::uint64_t totalBytes = 0;
    // One sample per timed iteration, over every repetition: the medians are reported.
    std::vector<double> downloaderSeconds, curlSeconds, checkSeconds;
};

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

std::vector<std::uint8_t> Random(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t v = random();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    return bytes;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

pid_t Spawn(std::vector<std::string> args, int stdoutFd) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Starts vorn-cdn on a free port and waits (bounded) for its "listening on 127.0.0.1:PORT" line.
void StartCdn(World& w) {
    const char* overridden = std::getenv("VORN_CDN");
    const std::string binary = overridden && *overridden ? overridden : VORN_CDN_PATH;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The access log goes to /dev/null: only the ready line comes through the pipe.
    w.cdn = Spawn({binary, w.serve.string(), "--port", "0", "--log", "/dev/null"}, pipeFds[1]);
    ::close(pipeFds[1]);
    w.cdnOutput = pipeFds[0];
    if (!w.cdn) throw std::runtime_error("cannot start " + binary);

    const std::string ready = "listening on 127.0.0.1:";
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("vorn-cdn did not report its port in time");
        pollfd p{w.cdnOutput, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(w.cdnOutput, buffer, sizeof buffer);
        if (n <= 0) throw std::runtime_error("vorn-cdn exited before listening");
        output.append(buffer, static_cast<std::size_t>(n));
    }
    const auto at = output.find(ready);
    if (at == std::string::npos) throw std::runtime_error("unexpected vorn-cdn output: " + output);
    const int port = std::atoi(output.c_str() + at + ready.size());
    if (port <= 0) throw std::runtime_error("unexpected vorn-cdn output: " + output);
    w.baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/" + DeliveryPath;
}

void StopCdn(World& w) {
    if (w.cdn) {
        ::kill(w.cdn, SIGTERM);
        int status = 0;
        ::waitpid(w.cdn, &status, 0);
        w.cdn = 0;
    }
    if (w.cdnOutput >= 0) ::close(w.cdnOutput);
    w.cdnOutput = -1;
}

void Pump(const std::function<bool()>& done) {
    while (!done()) vorn::engine::Engine::Step(1.0f / 60.0f);
}

vorn::Ref<ResourcePackage> InitHost(const std::string& name, const std::string& baseUrl) {
    auto package = AssetSystem::CreatePackage(name);
    HostPlayModeParameters parameters;
    parameters.decryptionServices = vorn::MakeRef<VornGame::Loader::GameDecryptionServices>();
    parameters.buildinQueryServices = vorn::MakeRef<GameQueryServices>();
    parameters.deliveryQueryServices = vorn::MakeRef<VornGame::Loader::DefaultDeliveryQueryServices>();
    parameters.remoteServices = vorn::MakeRef<VornGame::Loader::RemoteServices>(baseUrl, baseUrl);
    auto init = package->InitializeAsync(parameters);
    Pump([&] { return init->IsDone(); });
    if (init->Status() != EOperationStatus::Succeed) throw std::runtime_error("init failed: " + init->Error());
    return package;
}

// 400 small and 8 large bundles, one file each, packed and served; a 20,000-bundle manifest built in
// with every bundle in the cache.
void Prepare() {
    World& w = W();
    // VORN_BENCH_TMP picks the file system (a disk's write-back can be slower than tmpfs).
    const char* tmp = std::getenv("VORN_BENCH_TMP");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-bench-patch-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
    w.root = pattern;
    w.app = w.root / "app";
    w.data = w.root / "data";
    w.serve = w.root / "serve";
    w.curlOut = w.root / "curl";

    const fs::path content = w.root / "content";
    nlohmann::json bundles = nlohmann::json::array();
    for (int i = 0; i < SmallBundles + LargeBundles; ++i) {
        const bool large = i >= SmallBundles;
        const std::string name = (large ? "large" : "small") + std::to_string(i);
        WriteBytes(content / name / "data.bytes", Random(large ? LargeSize : SmallSize, static_cast<std::uint64_t>(i)));
        bundles.push_back({{"name", name}, {"include", {name + "/**"}}, {"scramble", "none"}, {"builtin", false}});
    }
    WriteText(content / "package.json", nlohmann::json({{"bundles", bundles}}).dump());
    const auto keys = GenerateEd25519KeyPair();
    vorn::pack::BuildOptions options;
    options.contentDir = content;
    options.version = "1";
    options.privateKey = keys.privateKey;
    options.builtinAppDir = w.app;
    options.deliveryDir = w.serve / DeliveryPath;
    const vorn::pack::BuildResult built = vorn::pack::BuildPackage(options);
    for (const auto& b : built.manifest.bundles) {
        w.files.push_back(b.file);
        w.totalBytes += b.size;
    }
    fs::remove_all(content);

    // The large manifest: bundle sizes only matter to the check, which never hashes.
    Manifest manifest;
    manifest.package = "BigPackage";
    manifest.version = "1";
    for (int i = 0; i < CheckBundles; ++i) {
        BundleInfo b;
        b.name = "b" + std::to_string(i);
        b.sha256 = Sha256Hex(AsBytes(b.name));
        b.file = BundleFileName(b.name, b.sha256);
        b.size = 1 + static_cast<std::uint64_t>(i % 97);
        manifest.bundles.push_back(b);
    }
    manifest.Reindex();
    const std::string text = manifest.ToJson();
    const BuiltinLayout builtin = BuiltinLayout::For(w.app, "BigPackage");
    WriteText(builtin.root / VersionFileName("BigPackage"), "1\n");
    WriteText(builtin.root / ManifestFileName("BigPackage", "1"), text);
    WriteText(builtin.root / HashFileName("BigPackage", "1"), Sha256Hex(AsBytes(text)) + "\n");
    WriteText(builtin.root / SignatureFileName("BigPackage", "1"), ToHex(Ed25519Sign(keys.privateKey, AsBytes(text))));
    WriteText(builtin.PublicKey(), PublicKeyToPem(keys.publicKey));
    const CacheLayout cache = CacheLayout::For(w.data, "BigPackage");
    for (const BundleInfo& b : manifest.bundles) WriteBytes(cache.BundlePath(b), std::vector<std::uint8_t>(b.size, 1));

    WriteText(w.app / "Resources/GlobalSetting.asset.json",
              R"({"type": "VornGame.Loader.GlobalSetting", "fields": {"playMode": "Host"}})");

    StartCdn(w);

    vorn::engine::Engine::Start({w.app.string(), w.data.string()});
    AssetSystem::Initialize(30);
    w.package = InitHost("DefaultPackage", w.baseUrl);
    w.big = InitHost("BigPackage", w.baseUrl);
}

void Cleanup() {
    World& w = W();
    w.package.Reset();
    w.big.Reset();
    AssetSystem::DestroyAll();
    vorn::http::Client::Shutdown();
    vorn::engine::Engine::Reset();
    StopCdn(w);
    std::error_code ec;
    fs::remove_all(w.root, ec);
}

void BM_Downloader(benchmark::State& state) {
    World& w = W();
    const fs::path bundles = CacheLayout::For(w.data, "DefaultPackage").BundlesDir();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(bundles);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto downloader = w.package->CreateResourceDownloader(10, 3, 60);
        downloader->BeginDownload();
        Pump([&] { return downloader->IsDone(); });
        w.downloaderSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (downloader->Status() != EOperationStatus::Succeed) state.SkipWithError(downloader->Error().c_str());
        if (downloader->TotalDownloadCount() != static_cast<int>(w.files.size())) state.SkipWithError("count");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(w.totalBytes) * state.iterations());
}

void BM_Curl(benchmark::State& state) {
    World& w = W();
    const std::string base = w.baseUrl + "/";
    std::vector<std::string> args = {"/usr/bin/curl", "--parallel",      "--parallel-max", "10", "-s", "-f",
                                     "--output-dir",  w.curlOut.string()};
    for (const auto& file : w.files) {
        args.push_back("-o");
        args.push_back(file);
        args.push_back(base + file);
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(w.curlOut);
        fs::create_directories(w.curlOut);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn(args, -1);
        if (!pid) {
            state.SkipWithError("cannot start curl");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        w.curlSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(w.totalBytes) * state.iterations());
}

void BM_NothingToDownload20k(benchmark::State& state) {
    World& w = W();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto downloader = w.big->CreateResourceDownloader(10, 3, 60);
        benchmark::DoNotOptimize(downloader->TotalDownloadCount());
        w.checkSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (downloader->TotalDownloadCount() != 0) state.SkipWithError("something to download");
    }
}

// Repetitions: the machine may be busy with other work; the medians are what count.
BENCHMARK(BM_Downloader)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_NothingToDownload20k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    vorn::task::PlayerLoop::SetMainThread();
    // Repetitions of the downloader and curl interleaved by default, so a load change hits both; a later
    // flag on the command line wins.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args = {argv[0], interleave.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    try {
        Prepare();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_patch: preparation failed: %s\n", e.what());
        Cleanup();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    const World& w = W();
    const double mib = 1024.0 * 1024.0;
    std::printf("\npackage: %d x %zu KiB + %d x %zu MiB = %.1f MiB\n", SmallBundles, SmallSize / 1024, LargeBundles,
                LargeSize / (1024 * 1024), static_cast<double>(w.totalBytes) / mib);
    const double downloader = Median(w.downloaderSeconds), curl = Median(w.curlSeconds);
    if (downloader > 0 && curl > 0) {
        const double bytes = static_cast<double>(w.totalBytes);
        std::printf(
            "median of %zu / %zu runs: downloader: %.1f MiB/s   curl --parallel-max 10: %.1f MiB/s   "
            "ratio: %.2f (target >= 0.80)\n",
            w.downloaderSeconds.size(), w.curlSeconds.size(), bytes / downloader / mib, bytes / curl / mib,
            curl / downloader);
    }
    if (!w.checkSeconds.empty())
        std::printf("nothing to download, %d bundles: median %.2f ms (target < 100 ms)\n", CheckBundles,
                    Median(w.checkSeconds) * 1000.0);
    benchmark::Shutdown();
    Cleanup();
    return 0;
}
