// The save store as a game meets it: a pause that saves 100 small records, and one record of 1 MiB.
// Reference: the same JSON bytes written to a plain file and synced, the least any durable save costs.
// Counters: "per_record_us" is the time of one record's save; "vs_ref" the ratio to the reference.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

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
VORN_TYPE(BenchSave::BigRecord).Field("blob", &BenchSave::BigRecord::blob);

namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path dir = fs::temp_directory_path() / ("vorn-bench-save-" + std::to_string(getpid()));
    TempFolder() { fs::create_directories(dir); }
    ~TempFolder() { fs::remove_all(dir); }
} folder;

const fs::path& TempDir() { return folder.dir; }

// Seconds to write `bytes` to a file and sync it, `times` times.
double Reference(const std::string& bytes, int times) {
    const fs::path p = TempDir() / "reference.json";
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
    vorn::save::SaveStore store((TempDir() / "pause.db").string());
    std::vector<vorn::Ref<BenchSave::AudioRecord>> records;
    for (int i = 0; i < 100; ++i) records.push_back(vorn::MakeRef<BenchSave::AudioRecord>());
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) keys.push_back("Record" + std::to_string(i));
    float v = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            records[static_cast<std::size_t>(i)]->musicVolume = v += 0.01f;
            store.Save(keys[static_cast<std::size_t>(i)], *records[static_cast<std::size_t>(i)]);
        }
    }
    const double pause = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
    const double reference =
        Reference(R"({"isMusicOn":true,"isSoundOn":true,"musicVolume":0.5,"soundVolume":1.0})", 100);
    state.counters["per_record_us"] = pause / 100 * 1e6;
    state.counters["ref_per_pause_ms"] = reference * 1000;
    state.counters["vs_ref"] = pause / reference;
}
BENCHMARK(PauseSaving100Records)->Unit(benchmark::kMillisecond)->UseRealTime();

void OneRecordOf1MiB(benchmark::State& state) {
    vorn::save::SaveStore store((TempDir() / "big.db").string());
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
    vorn::save::SaveStore store((TempDir() / "big.db").string());
    auto big = vorn::MakeRef<BenchSave::BigRecord>();
    big->blob.assign(1 << 20, 'x');
    store.Save("Big", *big);
    for (auto _ : state) benchmark::DoNotOptimize(store.Load<BenchSave::BigRecord>("Big"));
}
BENCHMARK(LoadRecordOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
