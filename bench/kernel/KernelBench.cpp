// The kernel's hot paths at 10k, 100k and 1M entities:
//   - one update pass, beside a plain loop of virtual calls over objects of the
//     same size measured in the same run (ratio = pass / plain);
//   - creating and disposing entities with one component: time, allocations
//     and live bytes per entity (the usable size of every block operator new
//     hands out, with every share of the parent's map and the registry);
// and one publish to eight handlers and id generation.
//
// Targets: pass within 2.5x the plain loop at 10k and 100k; create + dispose under
// 400 ns an entity with at most 2 allocations, flat in N; under 200 bytes an
// entity with one component.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "kernel/EttScene.h"
#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/IdPageMap.h"
#include "kernel/KernelStartup.h"
#include "kernel/Root.h"
#include "platform/rt/Module.h"
#include "tests/common/CountingAllocator.h"

VORN_MODULE("Bench.Kernel");

using namespace VornGame;
using vorn::Ref;
using vorn::test::Allocations;
using vorn::test::LiveBytes;

namespace BenchKernel {

// --- entity types --------------------------------------------------------------

class Body : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(Body, Entity)
public:
    long ticks = 0;
};
class BodyUpdate : public UpdateSystem<Body> {
    VORN_CLASS(BodyUpdate, UpdateSystem<Body>)
protected:
    void Update(Body& self) override { ++self.ticks; }
};

// An entity with one component; neither is updated.
class Unit : public Entity, public IAwake {
    VORN_CLASS(Unit, Entity)
public:
    int hp = 0;
};
class UnitAwake : public AwakeSystem<Unit> {
    VORN_CLASS(UnitAwake, AwakeSystem<Unit>)
protected:
    void Awake(Unit& self) override { self.hp = 100; }
};
class Arm : public Entity, public IAwake {
    VORN_CLASS(Arm, Entity)
public:
    int reach = 0;
};
class Holder : public Entity, public IAwake {
    VORN_CLASS(Holder, Entity)
};

struct Tick {
    int n;
};
template <int N>
class TickHandler : public AEvent<Tick> {
    VORN_CLASS(TickHandler, AEvent<Tick>)
public:
    static inline long seen = 0;

protected:
    vorn::task::Task<> Run(Ref<EttScene>, Tick t) override {
        seen += t.n;
        co_return;
    }
};

VORN_TYPE(Body);
VORN_TYPE(BodyUpdate);
VORN_TYPE(Unit);
VORN_TYPE(UnitAwake);
VORN_TYPE(Arm);
VORN_TYPE(Holder);
VORN_TYPE(TickHandler<0>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<1>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<2>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<3>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<4>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<5>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<6>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<7>).Attr<EventAttribute>(SceneType::None);

// The reference: the same work behind one virtual call per object, each
// object on its own allocation and as large as a Body. Its Update is kept out
// of line: g++ otherwise turns the loop into a vtable compare and an inlined
// increment with no call at all, while the pass must call into the module's
// code as a game's own virtual Update (defined in its own file) would.
struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};
struct PlainBody final : Plain {
    long ticks = 0;
    char pad[sizeof(Body) > sizeof(Plain) + sizeof(long) ? sizeof(Body) - sizeof(Plain) - sizeof(long) : 1];
    [[gnu::noinline]] void Update() override { ++ticks; }
};

class SilentLog : public ILog {
public:
    void Trace(std::string_view) override {}
    void Warning(std::string_view) override {}
    void Info(std::string_view) override {}
    void Debug(std::string_view) override {}
    void Error(std::string_view) override {}
    void Trace(std::string_view, const vorn::FormatArgs&) override {}
    void Warning(std::string_view, const vorn::FormatArgs&) override {}
    void Info(std::string_view, const vorn::FormatArgs&) override {}
    void Debug(std::string_view, const vorn::FormatArgs&) override {}
    void Error(std::string_view, const vorn::FormatArgs&) override {}
};

void EnsureKernel() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    KernelStartup::AddSingletons(vorn::MakeRef<SilentLog>());
    EventSystem::TypeMap types;
    for (const char* name : {"VornGame.Core", "Bench.Kernel"})
        for (const vorn::rt::Type* t : vorn::rt::FindModule(name)->Types()) types.insert_or_assign(t->FullName(), t);
    EventSystem::Instance()->Add(types);
}

EttScene& Scene() { return *Root::Instance()->Scene(); }

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// --- the update pass ---------------------------------------------------------------

void BM_UpdatePass(benchmark::State& state) {
    EnsureKernel();
    const auto n = static_cast<int>(state.range(0));
    Ref<Holder> holder = Scene().AddChild<Holder>();
    std::vector<Plain*> plain;
    plain.reserve(n);
    for (int i = 0; i < n; ++i) {
        holder->AddChild<Body>();
        plain.push_back(new PlainBody());
    }
    EventSystem& events = *EventSystem::Instance();
    events.Update();  // warm

    double passSeconds = 0, plainSeconds = 0;
    long passAllocations = 0;
    for (auto _ : state) {
        // Both measured warm, in the same state of the machine.
        auto p0 = std::chrono::steady_clock::now();
        for (Plain* p : plain) p->Update();
        benchmark::ClobberMemory();
        auto p1 = std::chrono::steady_clock::now();
        const long before = Allocations();
        events.Update();
        auto p2 = std::chrono::steady_clock::now();
        passAllocations += Allocations() - before;
        plainSeconds += Seconds(p0, p1);
        passSeconds += Seconds(p1, p2);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["pass_ns"] = passSeconds * 1e9 / iterations / n;
    state.counters["plain_ns"] = plainSeconds * 1e9 / iterations / n;
    state.counters["ratio"] = passSeconds / plainSeconds;
    state.counters["allocs_per_pass"] = static_cast<double>(passAllocations) / iterations;
    state.SetItemsProcessed(state.iterations() * n);
    for (Plain* p : plain) delete p;
    holder->Dispose();
    events.Update();  // drop the stale ids
}
BENCHMARK(BM_UpdatePass)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// --- create and dispose --------------------------------------------------------------

// N units with one component each under a holder, then each disposed on its
// own (as game entities die), in creation order.
void BM_CreateAndDispose(benchmark::State& state) {
    EnsureKernel();
    const auto n = static_cast<int>(state.range(0));
    Ref<Holder> holder = Scene().AddChild<Holder>();
    std::vector<Unit*> units(n);
    double createSeconds = 0, disposeSeconds = 0;
    long long createAllocations = 0, createBytes = 0;
    auto round = [&] {
        const long a0 = Allocations();
        const long long b0 = LiveBytes();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            Unit* unit = holder->AddChild<Unit>().Get();
            unit->AddComponent<Arm>();
            units[i] = unit;
        }
        auto t1 = std::chrono::steady_clock::now();
        const long a1 = Allocations();
        const long long b1 = LiveBytes();
        for (Unit* unit : units) unit->Dispose();
        auto t2 = std::chrono::steady_clock::now();
        createSeconds += Seconds(t0, t1);
        disposeSeconds += Seconds(t1, t2);
        createAllocations += a1 - a0;
        createBytes += b1 - b0;
    };
    // The first round starts cold: what it makes live is the whole footprint
    // of N entities (objects, the parent's map, the registry). Later rounds
    // reuse the maps and pages it left, as a running game does.
    IdPageMap<vorn::Ref<Entity>>::FreeSparePages();
    round();
    const double firstAllocations = static_cast<double>(createAllocations) / n;
    const double footprint = static_cast<double>(createBytes) / n;
    createSeconds = disposeSeconds = 0;
    createAllocations = createBytes = 0;
    for (auto _ : state) round();
    const double per = static_cast<double>(state.iterations()) * n;
    state.counters["create_ns"] = createSeconds * 1e9 / per;
    state.counters["dispose_ns"] = disposeSeconds * 1e9 / per;
    state.counters["total_ns"] = (createSeconds + disposeSeconds) * 1e9 / per;
    state.counters["allocs"] = static_cast<double>(createAllocations) / per;
    state.counters["first_allocs"] = firstAllocations;
    state.counters["bytes"] = footprint;
    state.SetItemsProcessed(state.iterations() * n);
    holder->Dispose();
}
BENCHMARK(BM_CreateAndDispose)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// --- events and ids ------------------------------------------------------------------

void BM_PublishAsyncToEightHandlers(benchmark::State& state) {
    EnsureKernel();
    EventSystem& events = *EventSystem::Instance();
    for (auto _ : state) {
        events.PublishAsync(&Scene(), Tick{1}).GetResult();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PublishAsyncToEightHandlers);

void BM_GenerateMillionIds(benchmark::State& state) {
    EnsureKernel();
    IdGenerator& ids = *IdGenerator::Instance();
    for (auto _ : state) {
        std::int64_t last = 0;
        for (int i = 0; i < 1000000; ++i) last = ids.GenerateId();
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_GenerateMillionIds)->Unit(benchmark::kMillisecond);

}  // namespace BenchKernel

BENCHMARK_MAIN();
