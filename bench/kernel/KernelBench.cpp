// The kernel's hot paths: building and disposing a tree, one update pass
// (against a plain vector of virtual calls), one publish to eight handlers,
// and id generation.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "kernel/EttScene.h"
#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/ObjectPool.h"
#include "kernel/Root.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"
#include "platform/rt/Module.h"

VORN_MODULE("Bench.Kernel");

// --- allocation counting -------------------------------------------------------

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (counting) ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace VornGame;
using vorn::Ref;

namespace BenchKernel {

int awakes = 0;

class Body : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(Body, Entity)
public:
    long ticks = 0;
};
class BodyAwake : public AwakeSystem<Body> {
    VORN_CLASS(BodyAwake, AwakeSystem<Body>)
protected:
    void Awake(Body&) override { ++awakes; }
};
class BodyUpdate : public UpdateSystem<Body> {
    VORN_CLASS(BodyUpdate, UpdateSystem<Body>)
protected:
    void Update(Body& self) override { ++self.ticks; }
};
class Arm : public Entity, public IAwake {
    VORN_CLASS(Arm, Entity)
};
class Leg : public Entity, public IAwake {
    VORN_CLASS(Leg, Entity)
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
VORN_TYPE(BodyAwake);
VORN_TYPE(BodyUpdate);
VORN_TYPE(Arm);
VORN_TYPE(Leg);
VORN_TYPE(Holder);
VORN_TYPE(TickHandler<0>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<1>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<2>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<3>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<4>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<5>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<6>).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(TickHandler<7>).Attr<EventAttribute>(SceneType::None);

// The baseline: the same work behind one virtual call per object.
struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};
struct PlainBody : Plain {
    long ticks = 0;
    char pad[160];  // about the size of an entity
    void Update() override { ++ticks; }
};

constexpr int kEntities = 100000;

void EnsureKernel() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    World::AddSingleton<EventSystem>();
    World::AddSingleton<TimeInfo>();
    World::AddSingleton<ObjectPool>();
    World::AddSingleton<IdGenerator>();
    World::AddSingleton<Root>();
    EventSystem::TypeMap types;
    for (const char* name : {"VornGame.Core", "Bench.Kernel"})
        for (const vorn::rt::Type* t : vorn::rt::FindModule(name)->Types()) types.insert_or_assign(t->FullName(), t);
    EventSystem::Instance()->Add(types);
}

EttScene& Scene() { return *Root::Instance()->Scene(); }

void BM_CreateAndDispose(benchmark::State& state) {
    EnsureKernel();
    for (auto _ : state) {
        Ref<Holder> holder = Scene().AddChild<Holder>();
        for (int i = 0; i < kEntities; ++i) {
            Ref<Body> body = holder->AddChild<Body>();
            body->AddComponent<Arm>();
            body->AddComponent<Leg>();
        }
        holder->Dispose();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_CreateAndDispose)->Unit(benchmark::kMillisecond);

void BM_UpdatePass(benchmark::State& state) {
    EnsureKernel();
    Ref<Holder> holder = Scene().AddChild<Holder>();
    for (int i = 0; i < kEntities; ++i) holder->AddChild<Body>();
    std::vector<Plain*> plain;
    plain.reserve(kEntities);
    for (int i = 0; i < kEntities; ++i) plain.push_back(new PlainBody());
    EventSystem& events = *EventSystem::Instance();
    events.Update();  // warm

    double passSeconds = 0, plainSeconds = 0;
    long passAllocations = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        allocations = 0;
        counting = true;
        events.Update();
        counting = false;
        auto t1 = std::chrono::steady_clock::now();
        passAllocations += allocations;
        state.PauseTiming();
        auto p0 = std::chrono::steady_clock::now();
        for (Plain* p : plain) p->Update();
        benchmark::ClobberMemory();
        auto p1 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        passSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(p1 - p0).count();
    }
    state.counters["plain_ms"] = plainSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = passSeconds / plainSeconds;
    state.counters["allocs_per_pass"] = static_cast<double>(passAllocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kEntities);
    for (Plain* p : plain) delete p;
    holder->Dispose();
}
BENCHMARK(BM_UpdatePass)->Unit(benchmark::kMillisecond);

void BM_PlainVirtualUpdate(benchmark::State& state) {
    std::vector<Plain*> plain;
    for (int i = 0; i < kEntities; ++i) plain.push_back(new PlainBody());
    for (auto _ : state) {
        for (Plain* p : plain) p->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
    for (Plain* p : plain) delete p;
}
BENCHMARK(BM_PlainVirtualUpdate)->Unit(benchmark::kMillisecond);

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
