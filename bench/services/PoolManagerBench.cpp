// Scene-object pools (PoolManager): a frame of 10,000 creates + hand-backs at 60 frames a second against the
// same frame with 10,000 cold instantiates + destroys of the template, and the clean-up pass over 100,000
// idle entries.
//
//   bench_pool_manager [--benchmark_...]
//
// At 60 frames a second a copy handed back is reused seven frames later (the 0.1 s reuse delay), so the pool
// holds about 70,000 idle copies while it runs; the frame times include the engine's step over them. Prints
// the medians and the ratio (how many times cheaper reuse is) at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/rt/Module.h"
#include "platform/rt/Time.h"
#include "platform/task/PlayerLoop.h"
#include "services/PoolManager.h"
#include "services/ResManager.h"

namespace BenchServices {

// A typical game-object script: a few fields, a callback on enable.
class Mover : public vorn::engine::Behaviour {
    VORN_CLASS(Mover, vorn::engine::Behaviour)
public:
    float speed = 1;
    int team = 0;
    std::string tag;
    int enables = 0;

protected:
    void OnEnable() override { ++enables; }
};

}  // namespace BenchServices

VORN_MODULE("Bench.PoolManager");
VORN_TYPE(BenchServices::Mover)
    .Field("speed", &BenchServices::Mover::speed)
    .Field("team", &BenchServices::Mover::team)
    .Field("tag", &BenchServices::Mover::tag);

namespace {

namespace fs = std::filesystem;
using namespace vorn;
using VornGame::Core::PoolManager;
using VornGame::Core::PoolObject;

constexpr int Copies = 10000;
constexpr int IdleEntries = 100000;
constexpr float Frame = 1.0f / 60.0f;

// Body, two arms with a weapon, a health bar: five objects, one script and the pool marker.
constexpr const char* SoldierTemplate = R"({
  "components": [{"type": "VornGame.Core.PoolObject"},
                 {"type": "BenchServices.Mover", "fields": {"speed": 2.5, "team": 1, "tag": "enemy"}}],
  "children": [
    {"name": "ArmL", "transform": {"position": [-1, 0, 0]},
     "children": [{"name": "Weapon", "transform": {"position": [0, -1, 0]}}]},
    {"name": "ArmR", "transform": {"position": [1, 0, 0]}},
    {"name": "HealthBar", "transform": {"position": [0, 2, 0]}}
  ]})";

struct State {
    fs::path root;
    Ref<PoolManager> manager;
    Ref<engine::SceneObject> soldier;  // the template
    std::vector<double> reuseOps, reuseFrame, coldOps, coldFrame, keepPass, expirePass;
};

State& S() {
    static State s;
    return s;
}

void WriteText(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Prepare() {
    auto& s = S();
    std::random_device rd;
    s.root = fs::temp_directory_path() / ("vorn-bench-pool-manager-" + std::to_string(rd()));
    const fs::path app = s.root / "app", data = s.root / "data";
    WriteText(app / "app.json", R"({"scenes": ["Main"]})");
    WriteText(app / "Scenes/Main.scene.json", R"({"objects": []})");
    WriteText(app / "Resources/Templates/Soldier.template.json", SoldierTemplate);
    WriteText(app / "Resources/Templates/Spark.template.json",
              R"({"components": [{"type": "VornGame.Core.PoolObject"}]})");
    WriteText(app / "Resources/ResManager.asset.json", R"({"type": "VornGame.Core.ResManager", "fields": {
        "resDic": {"dic": [{"key": "SceneObject", "values": [
            {"resource": "Templates/Soldier"}, {"resource": "Templates/Spark"}]}]}}})");
    engine::Engine::Start({app.string(), data.string()});
    engine::SceneManager::LoadScene("Main");
    s.manager = PoolManager::Instance();
    s.soldier = VornGame::Core::ResManager::Instance()->Load<engine::SceneObject>("Soldier");
    if (!s.manager || !s.soldier) throw std::runtime_error("no manager or template");
    engine::Engine::Step(Frame);
}

void Cleanup() {
    auto& s = S();
    s.manager.Reset();
    s.soldier.Reset();
    engine::Engine::Reset();
    std::error_code ec;
    fs::remove_all(s.root, ec);
}

// One frame's worth: 10,000 creates, then every copy handed back, then the engine's step.
void BM_CreateRecycle(benchmark::State& state) {
    auto& s = S();
    std::vector<Ref<engine::SceneObject>> copies(Copies);
    auto frame = [&](bool record) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Copies; ++i) {
            copies[static_cast<size_t>(i)] = s.manager->CreateObject("Soldier");
            copies[static_cast<size_t>(i)]->GetTransform()->SetPosition(glm::vec3(static_cast<float>(i), 0, 0));
        }
        for (auto& c : copies) s.manager->Recycle(c->GetComponent<PoolObject>().Get());
        const double ops = Since(t0);
        engine::Engine::Step(Frame);
        if (record) {
            s.reuseOps.push_back(ops);
            s.reuseFrame.push_back(Since(t0));
        }
    };
    // Warm: the pool holds what the reuse delay needs before the timed frames, as after the game's first waves.
    // Kept between the runs of this benchmark.
    if (s.manager->IdleCount("Soldier") < 6 * Copies)
        for (int i = 0; i < 8; ++i) frame(false);
    for (auto _ : state) frame(true);
    state.SetItemsProcessed(state.iterations() * Copies);
}

// The same frame without a pool: each copy instantiated from the template and destroyed.
void BM_ColdInstantiate(benchmark::State& state) {
    auto& s = S();
    s.manager->Clear("Soldier");
    engine::Engine::Step(Frame);
    std::vector<Ref<engine::SceneObject>> copies(Copies);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Copies; ++i) {
            auto copy = engine::Object::Instantiate(s.soldier);
            copy->SetName("Soldier");
            copy->GetTransform()->SetPosition(glm::vec3(static_cast<float>(i), 0, 0));
            copies[static_cast<size_t>(i)] = std::move(copy);
        }
        for (auto& c : copies) engine::Object::Destroy(c);
        const double ops = Since(t0);
        engine::Engine::Step(Frame);
        s.coldOps.push_back(ops);
        s.coldFrame.push_back(Since(t0));
    }
    state.SetItemsProcessed(state.iterations() * Copies);
}

std::vector<Ref<PoolObject>> FillIdle(State& s) {
    std::vector<Ref<PoolObject>> entries(IdleEntries);
    for (auto& e : entries) e = s.manager->CreateObject<PoolObject>("Spark");
    for (auto& e : entries) s.manager->Recycle(e.Get());
    return entries;
}

// The pass every 10 s over 100,000 idle entries none of which is due yet.
void BM_CleanUpPassKeepsAll(benchmark::State& state) {
    auto& s = S();
    s.manager->Clear("Soldier");
    FillIdle(s);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.manager->CleanUp();
        s.keepPass.push_back(Since(t0));
    }
    if (s.manager->IdleCount("Spark") != IdleEntries) state.SkipWithError("entries were removed");
    state.SetItemsProcessed(state.iterations() * IdleEntries);
    s.manager->Clear("Spark");
    engine::Engine::Step(Frame);
}

// A pass over 100,000 idle entries of which the older half has been idle for over 120 s, with the frame end
// that destroys those (entries come due in the order they were handed back).
void BM_CleanUpPassExpiresHalf(benchmark::State& state) {
    auto& s = S();
    for (auto _ : state) {
        state.PauseTiming();
        auto entries = FillIdle(s);
        for (std::size_t i = 0; i < entries.size() / 2; ++i) entries[i]->destroyStartTime -= 200;
        entries.clear();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        s.manager->CleanUp();
        engine::Engine::Step(Frame);
        s.expirePass.push_back(Since(t0));
        state.PauseTiming();
        if (s.manager->IdleCount("Spark") != IdleEntries / 2) state.SkipWithError("not half removed");
        s.manager->Clear("Spark");
        engine::Engine::Step(Frame);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * IdleEntries);
}

BENCHMARK(BM_CreateRecycle)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ColdInstantiate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CleanUpPassKeepsAll)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_CleanUpPassExpiresHalf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    task::PlayerLoop::SetMainThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        Prepare();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pool_manager: preparation failed: %s\n", e.what());
        Cleanup();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    auto& s = S();
    const double reuse = Median(s.reuseFrame), cold = Median(s.coldFrame);
    const double reuseOps = Median(s.reuseOps), coldOps = Median(s.coldOps);
    if (reuse > 0 && cold > 0)
        std::printf(
            "\n%d copies a frame, median frame: create + recycle %.2f ms (%.2f ms without the engine step)   "
            "cold instantiate + destroy %.2f ms (%.2f ms)   reuse is %.1fx cheaper (%.1fx)\n",
            Copies, reuse * 1000, reuseOps * 1000, cold * 1000, coldOps * 1000, cold / reuse, coldOps / reuseOps);
    if (!s.keepPass.empty())
        std::printf(
            "clean-up pass over %d idle entries: %.2f ms keeping all; %.2f ms expiring the older half, with their "
            "destruction\n",
            IdleEntries, Median(s.keepPass) * 1000, Median(s.expirePass) * 1000);
    benchmark::Shutdown();
    Cleanup();
    return 0;
}
