// The pooling package: spawning 10,000 copies of a packed template and restoring them, against
// instantiating and destroying 10,000 copies of the same template cold (no pool), in one run.
//
//   bench_pool [--benchmark_...]
//
// Prints the medians and their ratio at the end (how many times cheaper reuse is than a cold instantiate).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/assets/AssetSystem.h"
#include "platform/assets/Hashing.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/pool/Pool.h"
#include "platform/rt/Module.h"
#include "platform/task/PlayerLoop.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace BenchPool {

// A typical game-object script: a few fields, callbacks on enable and disable.
class Mover : public vorn::engine::Behaviour {
    VORN_CLASS(Mover, vorn::engine::Behaviour)
public:
    float speed = 1;
    int team = 0;
    std::string tag;
    // Not registered with VORN_TYPE below, unlike the other three fields, so the template has no
    // name by which to set it; it only gives the enable callback some work to do.
    int enables = 0;

protected:
    void OnEnable() override { ++enables; }
};

}  // namespace BenchPool

VORN_MODULE("Bench.Pool");
// These names are the keys under "fields" in SoldierTemplate, so a rename here has to be made
// there too.
VORN_TYPE(BenchPool::Mover)
    .Field("speed", &BenchPool::Mover::speed)
    .Field("team", &BenchPool::Mover::team)
    .Field("tag", &BenchPool::Mover::tag);

namespace {

namespace fs = std::filesystem;
using namespace vorn;

constexpr int Copies = 10000;
constexpr const char* Location = "Assets/Bundles/Units/Soldier.template.json";

// Body, two arms with a weapon, a health bar: five objects, one script.
constexpr const char* SoldierTemplate = R"({
  "transform": {"position": [0, 0, 0], "scale": [1, 1, 1]},
  "components": [{"type": "BenchPool.Mover", "fields": {"speed": 2.5, "team": 1, "tag": "enemy"}}],
  "children": [
    {"name": "ArmL", "transform": {"position": [-1, 0, 0]},
     "children": [{"name": "Weapon", "transform": {"position": [0, -1, 0]}}]},
    {"name": "ArmR", "transform": {"position": [1, 0, 0]}},
    {"name": "HealthBar", "transform": {"position": [0, 2, 0]}}
  ]})";

// Shared by all phases: Prepare fills the first three members, the two benchmarks append their
// frame times, main takes the medians and Cleanup lets go of the references.
struct State {
    fs::path root;
    Ref<pool::Spawner> spawner;
    Ref<engine::SceneObject> prototype;  // the loaded template
    // One sample per timed frame, in seconds. The library may call a benchmark function several
    // times while it settles on an iteration count, and the samples of all those calls pile up
    // here.
    std::vector<double> spawnSeconds, coldSeconds;
};

State& S() {
    static State s;
    return s;
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// package build reads it.
void WriteText(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count yields the upper
// middle value: 1, 2, 3, 4 gives v[2] = 3. No samples gives 0, which main treats as "not run".
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Order matters: the content is written and packed into the app folder before the engine starts on
// it, and the package must be initialized before the spawner can load the template from it.
void Prepare() {
    auto& s = S();
    std::random_device rd;
    s.root = fs::temp_directory_path() / ("vorn-bench-pool-" + std::to_string(rd()));
    const fs::path content = s.root / "content", app = s.root / "app", data = s.root / "data";
    WriteText(content / "Units/Soldier.template.json", SoldierTemplate);
    WriteText(content / "package.json",
              R"({"bundles": [{"name": "units", "include": ["Units/**"], "builtin": true}]})");
    WriteText(app / "app.json", R"({"scenes": []})");
    pack::BuildOptions options;
    options.contentDir = content;
    options.version = "v1";
    options.privateKey = assets::GenerateEd25519KeyPair().privateKey;
    options.builtinAppDir = app;
    pack::BuildPackage(options);

    engine::Engine::Start({app.string(), data.string()});
    assets::AssetSystem::Initialize(30);
    auto package = assets::AssetSystem::CreatePackage("DefaultPackage");
    assets::AssetSystem::SetDefaultPackage(package);
    assets::OfflinePlayModeParameters p;
    p.appDirectory = app;
    p.dataDirectory = data;
    auto init = package->InitializeAsync(p);
    // Initialization advances with the engine's frames, so they are stepped by hand, at most 100
    // of them (about 1.7 s of engine time). Running out of steps ends in the throw below, as a
    // failure does.
    for (int i = 0; i < 100 && !init->IsDone(); ++i) engine::Engine::Step(1.0f / 60);
    if (init->Status() != assets::EOperationStatus::Succeed) throw std::runtime_error(init->Error());

    pool::PoolSystem::Initialize();
    s.spawner = pool::PoolSystem::CreateSpawner("DefaultPackage");
    // Creates the pool and keeps its template, so the cold benchmark copies the very object the
    // pool spawns from.
    s.prototype = s.spawner->CreatePoolSync(Location)->Template();
}

// The references live in a static that outlasts main, so they are dropped here, before the engine
// is reset. The error_code overload keeps a failed folder removal from throwing.
void Cleanup() {
    auto& s = S();
    s.spawner.Reset();
    s.prototype.Reset();
    engine::Engine::Reset();
    std::error_code ec;
    fs::remove_all(s.root, ec);
}

// One frame's worth: 10,000 spawns, then every copy handed back in the order it was spawned.
void BM_SpawnRestore(benchmark::State& state) {
    auto& s = S();
    std::vector<Ref<pool::SpawnHandle>> handles;
    handles.reserve(Copies);
    // The pool is warm: its idle copies exist before the timed runs, as after the game's first wave.
    for (int i = 0; i < Copies; ++i) handles.push_back(s.spawner->SpawnSync(Location));
    // Restoring starts only after the last spawn. Handing each copy back at once would let the
    // next spawn reuse it, and the pool would never grow to 10,000.
    for (auto& h : handles) h->Restore();
    handles.clear();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Copies; ++i)
            handles.push_back(
                s.spawner->SpawnSync(Location, nullptr, glm::vec3(static_cast<float>(i), 0, 0), glm::quat(1, 0, 0, 0)));
        for (auto& h : handles) h->Restore();
        // Empties the vector but keeps its capacity, so later frames do not time a reallocation.
        handles.clear();
        // Inside the timed span in both benchmarks, so that work the engine leaves to the frame
        // end, such as carrying out destruction, is counted.
        engine::Engine::Step(1.0f / 60);
        s.spawnSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * Copies);
}

// The same frame without a pool: each copy instantiated from the template and destroyed.
void BM_ColdInstantiate(benchmark::State& state) {
    auto& s = S();
    std::vector<Ref<engine::SceneObject>> copies;
    copies.reserve(Copies);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Copies; ++i) {
            auto copy = engine::Object::Instantiate(s.prototype);
            // Matches the position passed to SpawnSync in the pooled frame, so both sides pay for
            // placing the copy.
            copy->GetTransform()->SetPosition(glm::vec3(static_cast<float>(i), 0, 0));
            copies.push_back(std::move(copy));
        }
        for (auto& c : copies) engine::Object::Destroy(c);
        copies.clear();
        engine::Engine::Step(1.0f / 60);
        s.coldSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * Copies);
}

BENCHMARK(BM_SpawnRestore)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ColdInstantiate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    task::PlayerLoop::SetMainThread();
    benchmark::Initialize(&argc, argv);
    // Leaves before Prepare, so there is no folder or engine to clean up yet.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        Prepare();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pool: preparation failed: %s\n", e.what());
        Cleanup();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    const double spawn = Median(S().spawnSeconds), cold = Median(S().coldSeconds);
    // A --benchmark_filter that skips either benchmark leaves its median at 0, and the line is
    // left out rather than dividing by zero. With 10 ms for reuse and 50 ms cold it reports 5.0x.
    if (spawn > 0 && cold > 0)
        std::printf(
            "\n%d copies, median frame: spawn + restore %.2f ms   cold instantiate + destroy %.2f ms   "
            "reuse is %.1fx cheaper\n",
            Copies, spawn * 1000, cold * 1000, cold / spawn);
    benchmark::Shutdown();
    Cleanup();
    return 0;
}
