// The service layer's hot paths: Instance() of each singleton base after the first call, against a plain
// static pointer read measured in the same iteration (target: within 2x), and the per-frame pass of
// BehaviourNonAlloc over 1,000 owners with 10 sub-components each (target: no allocation).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kernel/World.h"
#include "platform/assets/AssetSystem.h"
#include "platform/assets/Hashing.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Module.h"
#include "platform/task/PlayerLoop.h"
#include "services/AssetManager.h"
#include "services/AssetSingleton.h"
#include "services/BehaviourNonAlloc.h"
#include "services/BehaviourSimpleSingleton.h"
#include "services/EntitySingleton.h"
#include "services/SceneSingleton.h"
#include "services/SettingLoader.h"
#include "services/SimpleSingleton.h"
#include "services/UpdateManager.h"
#include "tests/common/CountingAllocator.h"
#include "tools/vorn-pack/PackBuilder.h"

VORN_MODULE("Bench.Services");

using namespace VornGame::Core;
namespace fs = std::filesystem;

namespace BenchServices {

// SceneS, SimpleB, EntityS and AssetS add nothing of their own, so a call to Instance() on one of
// them measures the singleton base it derives from and no code of this bench.
class SceneS : public SceneSingleton<SceneS> {
    VORN_CLASS(SceneS, SceneSingleton<SceneS>)
};
class SimpleB : public BehaviourSimpleSingleton<SimpleB> {
    VORN_CLASS(SimpleB, BehaviourSimpleSingleton<SimpleB>)
};
class EntityS : public EntitySingleton<EntityS> {
    VORN_CLASS(EntityS, EntitySingleton<EntityS>)
};
class AssetS : public AssetSingleton<AssetS> {
    VORN_CLASS(AssetS, AssetSingleton<AssetS>)
};
struct Plain {
    int value = 0;
};

// The index only makes the types distinct: one template yields ten component classes, and an owner
// gets one of each. Counting ticks keeps the work of an Update tiny, so the cost of reaching it
// dominates the pass.
template <int I>
class Part : public ComponentNonAlloc, public AUpdate {
    VORN_CLASS(Part, ComponentNonAlloc)
public:
    long ticks = 0;
    void Update() override { ++ticks; }
};
class Owner : public BehaviourNonAlloc {
    VORN_CLASS(Owner, BehaviourNonAlloc)
public:
    // Runs the inherited Update directly, so that the pass can be timed without an engine frame
    // around it.
    void Pass() { Update(); }
};

VORN_TYPE(SceneS);
VORN_TYPE(SimpleB);
VORN_TYPE(EntityS);
VORN_TYPE(AssetS);
VORN_TYPE(Owner);
// The indices 0 to 9 are those of the sequence used in Owners(). A longer sequence there also
// means more lines here and a new factor 10 in the item counts of both owner benchmarks.
VORN_TYPE(Part<0>);
VORN_TYPE(Part<1>);
VORN_TYPE(Part<2>);
VORN_TYPE(Part<3>);
VORN_TYPE(Part<4>);
VORN_TYPE(Part<5>);
VORN_TYPE(Part<6>);
VORN_TYPE(Part<7>);
VORN_TYPE(Part<8>);
VORN_TYPE(Part<9>);

// The folders are made first because an ofstream creates a file but not its missing parents.
// Binary mode writes the text byte for byte on every platform.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// An engine on a temporary application folder with a resource index and a settings table holding "AssetS".
void EnsureEngine() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    // The process id keeps two runs at the same time in separate folders. Being static, the object
    // lives until the program exits, and its destructor then deletes the folder; the error_code
    // overload is used because an exception leaving a destructor would end the process.
    static const struct TempRoot {
        fs::path path = fs::temp_directory_path() / ("vorn-bench-services-" + std::to_string(::getpid()));
        ~TempRoot() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } temp;
    const fs::path& root = temp.path;
    // Process ids are reused, so a folder left by an earlier run may bear this name. When there is
    // none, remove_all does nothing.
    fs::remove_all(root);
    Write(root / "app/Resources/ResManager.asset.json", R"({"type": "VornGame.Core.ResManager", "fields": {}})");
    Write(root / "content/Settings/AssetS.asset", R"({"type": "BenchServices.AssetS", "fields": {}})");
    Write(root / "content/package.json",
          R"({"bundles": [{"name": "settings", "include": ["Settings/**"], "builtin": true}]})");
    // The build reads the files written above and is given root/app, the same folder the engine is
    // started on below, so it has to come after the writes and before the package is initialized.
    vorn::pack::BuildOptions options;
    options.contentDir = root / "content";
    options.version = "1";
    options.privateKey = vorn::assets::GenerateEd25519KeyPair().privateKey;
    options.builtinAppDir = root / "app";
    vorn::pack::BuildPackage(options);

    vorn::task::PlayerLoop::SetMainThread();
    vorn::engine::Engine::Start({(root / "app").string(), (root / "data").string()});
    VornGame::World::AddSingleton<AssetManager>();
    vorn::assets::AssetSystem::Initialize(30);
    auto package = vorn::assets::AssetSystem::CreatePackage("DefaultPackage");
    vorn::assets::AssetSystem::SetDefaultPackage(package);
    // Nothing else steps the engine at this point, so the loop itself runs frames of 1/60 s until
    // the operation reports that it is done. The settings load below is waited for in the same
    // way.
    auto init = package->InitializeAsync(vorn::assets::OfflinePlayModeParameters{});
    while (!init->IsDone()) vorn::engine::Engine::Step(1.0f / 60);
    auto load = SettingLoader::LoadAllAsync("Assets/Bundles/Settings/AssetS.asset");
    while (!load.IsCompleted()) vorn::engine::Engine::Step(1.0f / 60);
    load.GetResult();
    // SimpleB is put into the scene by hand. SceneS and EntityS are not created here, so their
    // first Instance() call, made before the timing starts, has to provide them.
    vorn::MakeRef<vorn::engine::SceneObject>("SimpleB")->AddComponent<SimpleB>();
}

// The reference: a static pointer, read from memory on every iteration (volatile keeps the compiler from
// proving its value and dropping the read).
BenchServices::Plain* volatile plainPointer = nullptr;

// N calls of `instance` and N plain static pointer reads, timed separately in every iteration.
template <class F>
void CompareWithPlainRead(benchmark::State& state, F instance) {
    EnsureEngine();
    // Each benchmark passes its own lambda type, so each instantiation has its own Plain, and the
    // shared pointer is set again before every comparison.
    static Plain plain;
    plainPointer = &plain;
    // This first call also keeps any creation cost out of the timed loops. On null the benchmark
    // is reported as failed and its loop body does not run.
    if (!instance()) state.SkipWithError("no instance");
    // Large enough to hide the clock reads: if one took 40 ns, spread over 4096 calls it would add
    // about 0.01 ns to each.
    constexpr int N = 4096;
    double instanceSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Each read is forced to happen, and every global to be read again, in both loops alike.
        for (int i = 0; i < N; ++i) {
            auto* p = instance();
            benchmark::DoNotOptimize(p);
            benchmark::ClobberMemory();
        }
        // One reading ends the first loop and starts the second, so the two spans touch without
        // overlapping. The time the library itself reports covers both loops; only the counters
        // below tell them apart.
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < N; ++i) {
            Plain* p = plainPointer;
            benchmark::DoNotOptimize(p);
            benchmark::ClobberMemory();
        }
        auto t2 = std::chrono::steady_clock::now();
        instanceSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double calls = static_cast<double>(state.iterations()) * N;
    // Total seconds become nanoseconds per call: 2 iterations make 8192 calls, and 8.192 us spent
    // on them gives 1 ns.
    state.counters["instance_ns"] = instanceSeconds * 1e9 / calls;
    state.counters["plain_ns"] = plainSeconds * 1e9 / calls;
    // A ratio of the totals, not a mean of ratios per iteration. Both totals include the loop and
    // its barriers, which pulls the figure towards 1.
    state.counters["ratio"] = instanceSeconds / plainSeconds;
}

// The comparison declares its result as auto*, so the lambda must return a raw pointer, which is
// what Get() is for here and in the benchmarks below.
void BM_SceneSingletonInstance(benchmark::State& state) {
    CompareWithPlainRead(state, [] { return SceneS::Instance().Get(); });
}
// Takes a class from the service layer itself, where the benchmark above uses one defined in this
// bench.
void BM_FrameworkSceneSingletonInstance(benchmark::State& state) {
    CompareWithPlainRead(state, [] { return UpdateManager::Instance().Get(); });
}
void BM_BehaviourSimpleSingletonInstance(benchmark::State& state) {
    CompareWithPlainRead(state, [] { return SimpleB::Instance().Get(); });
}
void BM_EntitySingletonInstance(benchmark::State& state) {
    CompareWithPlainRead(state, [] { return EntityS::Instance().Get(); });
}
void BM_AssetSingletonInstance(benchmark::State& state) {
    CompareWithPlainRead(state, [] { return AssetS::Instance().Get(); });
}
// Instance() is handed on as it is here, without the Get() of the others.
void BM_SimpleSingletonInstance(benchmark::State& state) {
    CompareWithPlainRead(state, [] { return SimpleSingleton<Plain>::Instance(); });
}
BENCHMARK(BM_SceneSingletonInstance);
BENCHMARK(BM_FrameworkSceneSingletonInstance);
BENCHMARK(BM_BehaviourSimpleSingletonInstance);
BENCHMARK(BM_EntitySingletonInstance);
BENCHMARK(BM_AssetSingletonInstance);
BENCHMARK(BM_SimpleSingletonInstance);

constexpr int kOwners = 1000;

// The fold over the comma operator adds the parts from left to right, Part<0> first and Part<9>
// last for the sequence used below.
template <int... I>
void AddParts(Owner& owner, std::integer_sequence<int, I...>) {
    (owner.AddComponent<Part<I>>(), ...);
}

// Builds the owners on the first call and returns the same ones afterwards, so both owner
// benchmarks share one scene. The static vector holds its references until the program exits.
std::vector<vorn::Ref<Owner>>& Owners() {
    static std::vector<vorn::Ref<Owner>> owners;
    if (owners.empty()) {
        EnsureEngine();
        for (int i = 0; i < kOwners; ++i) {
            auto owner = vorn::MakeRef<vorn::engine::SceneObject>("Owner")->AddComponent<Owner>();
            AddParts(*owner, std::make_integer_sequence<int, 10>{});
            owners.push_back(owner);
        }
        vorn::engine::Engine::Step(1.0f / 60);  // started, and every list at its size
    }
    return owners;
}

// The containers' own pass: every owner's Update over its ten sub-components.
void BM_BehaviourNonAllocPass(benchmark::State& state) {
    // Fetched before the loop, so the allocations made while building the owners are not counted.
    auto& owners = Owners();
    long passAllocations = 0;
    for (auto _ : state) {
        const long before = vorn::test::Allocations();
        for (auto& owner : owners) owner->Pass();
        passAllocations += vorn::test::Allocations() - before;
    }
    // Dividing as double keeps rare allocations visible: 1 in 1000 iterations shows as 0.001,
    // where integer division would give 0.
    state.counters["allocs_per_pass"] = static_cast<double>(passAllocations) / static_cast<double>(state.iterations());
    // An item is one sub-component update: 1000 owners with 10 parts each make 10,000 per
    // iteration.
    state.SetItemsProcessed(state.iterations() * kOwners * 10);
}
BENCHMARK(BM_BehaviourNonAllocPass)->Unit(benchmark::kMicrosecond);

// What a user meets: whole engine frames with those owners in the scene.
void BM_EngineFrameWithBehaviourNonAlloc(benchmark::State& state) {
    // The result is not needed; the call makes sure that the owners are in the scene before the
    // timing starts.
    Owners();
    long frameAllocations = 0;
    for (auto _ : state) {
        const long before = vorn::test::Allocations();
        vorn::engine::Engine::Step(1.0f / 60);
        // Counts everything allocated during the frame, not only what the owners' passes allocate.
        frameAllocations += vorn::test::Allocations() - before;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(frameAllocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kOwners * 10);
}
BENCHMARK(BM_EngineFrameWithBehaviourNonAlloc)->Unit(benchmark::kMicrosecond);

}  // namespace BenchServices

BENCHMARK_MAIN();
