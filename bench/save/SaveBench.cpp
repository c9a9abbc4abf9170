// The save store as a game meets it: an engine pause whose 100 behaviours each save a small record, against one
// such record saved alone (in the same run, on the same file), and one record of 1 MiB. The files are in a data
// folder under the build tree, not in a memory file system. Reference: the same JSON bytes written to a plain
// file and synced, the least any durable save costs.
// Counters: "vs_one_alone" is the median pause over the median record saved alone; "vs_ref" the ratio to the
// reference (100 plain files written and synced for the pause).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Module.h"
#include "platform/save/SaveStore.h"

namespace BenchSave {

class AudioRecord : public vorn::RefCounted {
    VORN_CLASS(AudioRecord, vorn::RefCounted)
    bool isMusicOn = true;
    bool isSoundOn = true;
    float musicVolume = 1;
    float soundVolume = 1;
};

// Saves its record on pause, as a data singleton does.
class Saver : public vorn::engine::Behaviour {
    VORN_CLASS(Saver, vorn::engine::Behaviour)
public:
    std::string key;
    vorn::Ref<AudioRecord> record = vorn::MakeRef<AudioRecord>();

protected:
    void OnApplicationPause(bool paused) override {
        if (paused) vorn::save::SaveStore::Default().Save(key, *record);
    }
};

class BigRecord : public vorn::RefCounted {
    VORN_CLASS(BigRecord, vorn::RefCounted)
    std::string blob;
};

}  // namespace BenchSave

VORN_MODULE("Bench.Save");
VORN_TYPE(BenchSave::AudioRecord)
    .Field("isMusicOn", &BenchSave::AudioRecord::isMusicOn)
    .Field("isSoundOn", &BenchSave::AudioRecord::isSoundOn)
    .Field("musicVolume", &BenchSave::AudioRecord::musicVolume)
    .Field("soundVolume", &BenchSave::AudioRecord::soundVolume);
VORN_TYPE(BenchSave::Saver);
VORN_TYPE(BenchSave::BigRecord).Field("blob", &BenchSave::BigRecord::blob);

namespace {

namespace fs = std::filesystem;

const fs::path& TempDir() {
    static const fs::path dir = fs::path(BENCH_SAVE_DIR) / ("bench-save-" + std::to_string(getpid()));
    return dir;
}

// Seconds to write `bytes` to a file and sync it, `times` times.
double Reference(const std::string& bytes, int times) {
    const fs::path p = TempDir() / "data" / "reference.json";
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        fdatasync(fd);
        close(fd);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PauseSaving100Records(benchmark::State& state) {
    vorn::save::SaveStore& store = vorn::save::SaveStore::Default();
    std::vector<vorn::Ref<BenchSave::Saver>> savers;
    for (int i = 0; i < 100; ++i) {
        auto saver = vorn::MakeRef<vorn::engine::SceneObject>("Saver")->AddComponent<BenchSave::Saver>();
        saver->key = "Record" + std::to_string(i);
        savers.push_back(saver);
    }
    // Each iteration times one pause and then one of the same records saved alone, outside a pause, on the
    // same file: both meet the disk as it is at that moment. The medians keep a stray slow sync out.
    using Clock = std::chrono::steady_clock;
    std::vector<double> pauses, alones;
    float v = 0;
    for (auto _ : state) {
        for (auto& saver : savers) saver->record->musicVolume = v += 0.01f;
        const auto t0 = Clock::now();
        vorn::engine::Engine::Pause(true);
        const auto t1 = Clock::now();
        savers[0]->record->musicVolume = v += 0.01f;
        store.Save(savers[0]->key, *savers[0]->record);
        const auto t2 = Clock::now();
        pauses.push_back(std::chrono::duration<double>(t1 - t0).count());
        alones.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(pauses.back());
    }
    const auto median = [](std::vector<double>& xs) {
        std::nth_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(xs.size() / 2), xs.end());
        return xs[xs.size() / 2];
    };
    const double pause = median(pauses), alone = median(alones);
    const double reference =
        Reference(R"({"isMusicOn":true,"isSoundOn":true,"musicVolume":0.5,"soundVolume":1.0})", 100);
    for (auto& saver : savers) vorn::engine::Object::Destroy(saver->GetSceneObject());
    vorn::engine::Engine::Step(1.0f / 60);
    state.counters["pause_ms"] = pause * 1000;
    state.counters["one_alone_ms"] = alone * 1000;
    state.counters["vs_one_alone"] = pause / alone;
    state.counters["ref_per_pause_ms"] = reference * 1000;
    state.counters["vs_ref"] = pause / reference;
}
BENCHMARK(PauseSaving100Records)->Unit(benchmark::kMillisecond)->UseManualTime();

void OneRecordOf1MiB(benchmark::State& state) {
    vorn::save::SaveStore store((TempDir() / "data" / "big.db").string());
    auto big = vorn::MakeRef<BenchSave::BigRecord>();
    std::mt19937 rng(1);
    big->blob.resize(1 << 20);
    for (auto& c : big->blob) c = static_cast<char>('a' + rng() % 26);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        big->blob[0] = static_cast<char>('a' + state.iterations() % 26);
        store.Save("Big", *big);
    }
    const double save = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    const double reference = Reference("{\"blob\":\"" + big->blob + "\"}", 10) / 10;
    state.counters["ref_ms"] = reference * 1000;
    state.counters["vs_ref"] = save / reference;
}
BENCHMARK(OneRecordOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadRecordOf1MiB(benchmark::State& state) {
    vorn::save::SaveStore store((TempDir() / "data" / "big.db").string());
    auto big = vorn::MakeRef<BenchSave::BigRecord>();
    big->blob.assign(1 << 20, 'x');
    store.Save("Big", *big);
    for (auto _ : state) benchmark::DoNotOptimize(store.Load<BenchSave::BigRecord>("Big"));
}
BENCHMARK(LoadRecordOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fs::create_directories(TempDir() / "app");
    vorn::engine::Engine::Start({(TempDir() / "app").string(), (TempDir() / "data").string()});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vorn::engine::Engine::Reset();
    fs::remove_all(TempDir());
    return 0;
}
