// Cancellation in the task library against the success path it mirrors, in one run:
//   - completing a task: TrySetCanceled against TrySetResult on a completion source, the status read after;
//   - a delay awaited by a coroutine: woken by its token's Cancel against resumed by the Update that ends it
//     (the coroutine does not catch, so its task ends canceled).
// Each iteration completes a batch of 1,000; the figures are per task.
//
//   bench_task [--benchmark_...]
//
// Prints the medians and each ratio at the end. Target: a cancelled completion at most 20x a successful one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/rt/Time.h"
#include "platform/task/Tasks.h"

namespace {

using namespace vorn::task;
using vorn::engine::Time;
using Clock = std::chrono::steady_clock;

constexpr int Batch = 1000;

struct Figures {
    std::vector<double> succeeded, canceled, delayDone, delayCanceled;  // seconds per task
};

Figures& F() {
    static Figures f;
    return f;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void Record(benchmark::State& state, std::vector<double>& into, double seconds) {
    state.SetIterationTime(seconds);
    into.push_back(seconds / Batch);
}

template <bool Cancel>
void BM_Complete(benchmark::State& state) {
    std::vector<CompletionSource<int>> sources;
    std::vector<Task<int>> tasks;
    sources.reserve(Batch);
    tasks.reserve(Batch);
    long wrong = 0;
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i) {
            sources.emplace_back();
            tasks.push_back(sources.back().Task());
        }
        const auto t0 = Clock::now();
        for (auto& s : sources) {
            if constexpr (Cancel)
                s.TrySetCanceled();
            else
                s.TrySetResult(1);
        }
        for (auto& t : tasks) wrong += t.Status() != (Cancel ? TaskStatus::Canceled : TaskStatus::Succeeded);
        Record(state, Cancel ? F().canceled : F().succeeded, Since(t0));
        sources.clear();
        tasks.clear();
    }
    if (wrong) state.SkipWithError("a task did not end as expected");
    state.SetItemsProcessed(state.iterations() * Batch);
}

Task<> AwaitDelay(float seconds, CancellationToken token) { co_await Delay(seconds, token); }

template <bool Cancel>
void BM_Delay(benchmark::State& state) {
    std::vector<Task<>> tasks;
    tasks.reserve(Batch);
    long wrong = 0;
    for (auto _ : state) {
        // Both wait with a token that can be canceled, so both register on it.
        CancellationTokenSource cts;
        for (int i = 0; i < Batch; ++i) tasks.push_back(AwaitDelay(Cancel ? 100.0f : 0.0f, cts.Token()));
        Time::BeginFrame(1.0f / 60);
        const auto t0 = Clock::now();
        if constexpr (Cancel)
            cts.Cancel();
        else
            PlayerLoop::Run(Timing::Update);
        const double seconds = Since(t0);
        for (auto& t : tasks) wrong += t.Status() != (Cancel ? TaskStatus::Canceled : TaskStatus::Succeeded);
        Record(state, Cancel ? F().delayCanceled : F().delayDone, seconds);
        tasks.clear();
    }
    if (wrong) state.SkipWithError("a task did not end as expected");
    state.SetItemsProcessed(state.iterations() * Batch);
}

BENCHMARK(BM_Complete<false>)->Name("BM_CompleteSucceeded")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Complete<true>)->Name("BM_CompleteCanceled")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delay<false>)->Name("BM_DelayEnded")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delay<true>)->Name("BM_DelayCanceledByToken")->UseManualTime()->Unit(benchmark::kMicrosecond);

void PrintPair(const char* what, const char* reference, const std::vector<double>& ref,
               const std::vector<double>& canceled) {
    const double r = Median(ref), c = Median(canceled);
    if (r <= 0 || c <= 0) return;
    std::printf("%-34s %8.3f us   %-24s %8.3f us   ratio %6.1fx\n", what, c * 1e6, reference, r * 1e6, c / r);
}

}  // namespace

int main(int argc, char** argv) {
    PlayerLoop::SetMainThread();
    Time::Reset();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nMedians per task (batches of %d):\n", Batch);
    PrintPair("cancelled completion", "successful completion", F().succeeded, F().canceled);
    PrintPair("delay cancelled by its token", "delay ended at Update", F().delayDone, F().delayCanceled);
    std::printf("Target: a cancelled completion at most 20x a successful one.\n");
    benchmark::Shutdown();
    PlayerLoop::Clear();
    return 0;
}
