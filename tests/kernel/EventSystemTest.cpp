// The type registry, the per-frame passes, events and invoke handlers.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "kernel/EntitySceneFactory.h"
#include "platform/rt/Exception.h"
#include "platform/task/Task.h"
#include "tests/kernel/KernelFixture.h"

using namespace VornGame;
using vorn::Ref;
using vorn::task::CompletionSource;
using vorn::task::Task;

namespace VornKernelTests {

// --- pass types ------------------------------------------------------------------

class Ticker : public Entity, public IAwake, public IUpdate, public ILateUpdate, public ILoad {
    // One id of a new Ticker goes into each of the Update, LateUpdate and Load queues, and each
    // queue is worked off by its own pass.
    VORN_CLASS(Ticker, Entity)
public:
    std::string tag;
    // May stay empty, in which case the update only leaves its trace entry. TickerUpdate calls it
    // after tracing, so whatever the callback causes, even a nested pass, shows up behind the
    // entity's own entry.
    std::function<void(Ticker&)> onUpdate;
};
class TickerUpdate : public UpdateSystem<Ticker> {
    VORN_CLASS(TickerUpdate, UpdateSystem<Ticker>)
protected:
    void Update(Ticker& self) override {
        Trace().push_back("update:" + self.tag);
        if (self.onUpdate) {
            // Callbacks also set self.onUpdate to nullptr while they run. Without the copy that
            // assignment would destroy the closure, captures included, in the middle of its own
            // call.
            auto f = self.onUpdate;  // the callback may dispose self
            f(self);
        }
    }
};
class TickerLateUpdate : public LateUpdateSystem<Ticker> {
    VORN_CLASS(TickerLateUpdate, LateUpdateSystem<Ticker>)
protected:
    void LateUpdate(Ticker& self) override { Trace().push_back("late:" + self.tag); }
};
class TickerLoad : public LoadSystem<Ticker> {
    VORN_CLASS(TickerLoad, LoadSystem<Ticker>)
protected:
    void Load(Ticker& self) override { Trace().push_back("load:" + self.tag); }
};

// Two update systems of one type, the first failing.
class Twin : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(Twin, Entity)
};
class TwinUpdateFirst : public UpdateSystem<Twin> {
    VORN_CLASS(TwinUpdateFirst, UpdateSystem<Twin>)
protected:
    // The pass has to catch this itself: the exception is logged, and TwinUpdateSecond must still
    // run for the same entity in the same pass.
    void Update(Twin&) override { throw std::runtime_error("twin boom"); }
};
class TwinUpdateSecond : public UpdateSystem<Twin> {
    VORN_CLASS(TwinUpdateSecond, UpdateSystem<Twin>)
protected:
    void Update(Twin&) override { Trace().push_back("twin second"); }
};

// Registers everything again from inside its own update, then keeps using itself.
class Reloader : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(Reloader, Entity)
};
class ReloaderUpdate : public UpdateSystem<Reloader> {
    VORN_CLASS(ReloaderUpdate, UpdateSystem<Reloader>)
public:
    // Counts on the system instance, not on the entity, so a fresh instance starts again from 0.
    // That is how the trace tells a replaced system from a reused one.
    int runs = 0;

protected:
    void Update(Reloader&) override {
        // Add builds a new table with a new ReloaderUpdate while this one is still executing. The
        // next two lines touch the member runs and so need the old instance to outlive its removal
        // from the table.
        EventSystem::Instance()->Add(ModuleTypes({"VornGame.Core", "Tests.Kernel"}, RegularType));
        ++runs;
        Trace().push_back("reloaded " + std::to_string(runs));
    }
};

// Filed as an update system without being one: the pass cannot convert it.
class Misfit : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(Misfit, Entity)
};
class MisfitUpdate : public ISystemType, public vorn::RefCounted {
    VORN_CLASS(MisfitUpdate, vorn::RefCounted)
public:
    // These three answers are what the system is filed by: entity type Misfit, interface
    // IUpdateSystem, queue Update. The class does not implement IUpdateSystem, so filing succeeds
    // and the failure comes only when a pass converts it for the call.
    const vorn::rt::Type* Type() const override { return vorn::rt::TypeOf<Misfit>(); }
    const vorn::rt::Type* SystemType() const override { return vorn::rt::TypeOf<IUpdateSystem>(); }
    InstanceQueueIndex GetInstanceQueueIndex() const override { return InstanceQueueIndex::Update; }
};

// An entity type whose update system comes with a later registration.
class Latecomer : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(Latecomer, Entity)
};

// A class carrying a plain BaseAttribute, and one carrying a derived attribute only.
class Tagged : public vorn::RefCounted {
    VORN_CLASS(Tagged, vorn::RefCounted)
};
class Flagged : public vorn::RefCounted {
    VORN_CLASS(Flagged, vorn::RefCounted)
};

// --- events ------------------------------------------------------------------------

struct Ping {
    // PingTwice puts this number in its trace entry, which ties the entry to one particular
    // publish.
    int n = 0;
};
class PingAny : public AEvent<Ping> {
    VORN_CLASS(PingAny, AEvent<Ping>)
protected:
    Task<> Run(Ref<EttScene>, Ping) override {
        Trace().push_back("any");
        co_return;
    }
};
class PingProcess : public AEvent<Ping> {
    VORN_CLASS(PingProcess, AEvent<Ping>)
protected:
    Task<> Run(Ref<EttScene>, Ping) override {
        Trace().push_back("process");
        co_return;
    }
};
// Two attributes matching one scene: runs twice for one publish.
class PingTwice : public AEvent<Ping> {
    VORN_CLASS(PingTwice, AEvent<Ping>)
protected:
    Task<> Run(Ref<EttScene>, Ping p) override {
        Trace().push_back("twice " + std::to_string(p.n));
        co_return;
    }
};
// Only inherits EventAttribute from a concrete handler base: contributes nothing.
class PingHeir : public PingProcess {
    // Run is inherited from PingProcess, so if this class were counted as a handler, a publish to
    // a Process scene would trace "process" twice.
    VORN_CLASS(PingHeir, PingProcess)
};

struct Race {};
// Shared by RaceWaits and RaceFailsLater, which both suspend on it. Being global it outlives a
// test, and once completed it holds nobody back, so a test must assign a fresh source before it
// publishes Race.
CompletionSource<> gate;
class RaceFailsAtOnce : public AEvent<Race> {
    VORN_CLASS(RaceFailsAtOnce, AEvent<Race>)
protected:
    // The body has no co_await or co_return, so this is an ordinary function and not a coroutine.
    // The exception leaves the call itself before any Task exists, and the publisher must guard
    // the call as well as the awaiting.
    Task<> Run(Ref<EttScene>, Race) override { throw std::runtime_error("fails at once"); }
};
class RaceWaits : public AEvent<Race> {
    VORN_CLASS(RaceWaits, AEvent<Race>)
protected:
    Task<> Run(Ref<EttScene>, Race) override {
        Trace().push_back("waits: start");
        co_await gate.Task();
        Trace().push_back("waits: done");
    }
};
class RaceFailsLater : public AEvent<Race> {
    VORN_CLASS(RaceFailsLater, AEvent<Race>)
protected:
    // Unlike RaceFailsAtOnce this is a coroutine that suspends first. Its failure arises after Run
    // has returned a task, so the publisher meets it through that task once the gate opens.
    Task<> Run(Ref<EttScene>, Race) override {
        Trace().push_back("fails later: start");
        co_await gate.Task();
        throw std::runtime_error("fails later");
    }
};
class RaceLast : public AEvent<Race> {
    VORN_CLASS(RaceLast, AEvent<Race>)
protected:
    // Stands behind a handler that throws, one that waits and one that will fail later. Its entry
    // shows that the publisher starts the remaining handlers without waiting for the earlier ones.
    Task<> Run(Ref<EttScene>, Race) override {
        Trace().push_back("last");
        co_return;
    }
};

// No event handler and no invoke handler takes this type, so it serves the empty case of both
// Publish and Invoke.
struct Unheard {};

// --- invoke handlers ---------------------------------------------------------------

struct Calc {
    int x = 0;
};
class CalcDouble : public AInvokeHandler<Calc, int> {
    VORN_CLASS(CalcDouble, AInvokeHandler<Calc, int>)
public:
    // Returns an int, while CalcPrint handles the same argument type and returns nothing. The pair
    // lets a test ask for an existing id with the wrong result type.
    int Handle(Calc c) override { return 2 * c.x; }
};
class CalcPrint : public AInvokeHandler<Calc> {
    VORN_CLASS(CalcPrint, AInvokeHandler<Calc>)
public:
    void Handle(Calc c) override { Trace().push_back("calc " + std::to_string(c.x)); }
};

VORN_TYPE(Ticker);
// The system classes need no Attr of their own because they inherit the attribute from their
// system base class.
VORN_TYPE(TickerUpdate);
VORN_TYPE(TickerLateUpdate);
VORN_TYPE(TickerLoad);
VORN_TYPE(Twin);
VORN_TYPE(TwinUpdateFirst);
VORN_TYPE(TwinUpdateSecond);
VORN_TYPE(Reloader);
VORN_TYPE(ReloaderUpdate);
VORN_TYPE(Latecomer);
VORN_TYPE(Misfit);
// MisfitUpdate does not derive from UpdateSystem, so there is no attribute to inherit and it has
// to be given here, or the class would never be filed as a system.
VORN_TYPE(MisfitUpdate).Attr<ObjectSystemAttribute>();
VORN_TYPE(Tagged).Attr<BaseAttribute>();
VORN_TYPE(Flagged).Attr<EnableClassAttribute>();
VORN_TYPE(PingAny).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(PingProcess).Attr<EventAttribute>(SceneType::Process);
// For a Process scene both attributes match and the handler runs twice. For a Game scene only the
// None one does, and it runs once.
VORN_TYPE(PingTwice).Attr<EventAttribute>(SceneType::Process).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(PingHeir);
// SceneType::None matches whatever scene is published to. The expected traces list the handlers in
// the order of these registration lines, for Ping as well as for Race, so moving a line changes
// what the tests must expect.
VORN_TYPE(RaceFailsAtOnce).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(RaceWaits).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(RaceFailsLater).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(RaceLast).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(CalcDouble).Attr<InvokeAttribute>(1);
VORN_TYPE(CalcPrint).Attr<InvokeAttribute>(0);

namespace Later {
// The separate namespace lets a test select this system with InNamespace and register it on its
// own, after a Latecomer already exists.
class LatecomerUpdate : public UpdateSystem<Latecomer> {
    VORN_CLASS(LatecomerUpdate, UpdateSystem<Latecomer>)
protected:
    void Update(Latecomer&) override { Trace().push_back("latecomer"); }
};
VORN_TYPE(LatecomerUpdate);
}  // namespace Later

// Classes whose registration must fail.
namespace Faulty {
struct Arg {};
class NotAnEvent : public vorn::RefCounted {
    VORN_CLASS(NotAnEvent, vorn::RefCounted)
};
class NotAnInvoke : public vorn::RefCounted {
    VORN_CLASS(NotAnInvoke, vorn::RefCounted)
};
class ArgHandlerA : public AInvokeHandler<Arg> {
    VORN_CLASS(ArgHandlerA, AInvokeHandler<Arg>)
public:
    void Handle(Arg) override {}
};
class ArgHandlerB : public AInvokeHandler<Arg> {
    VORN_CLASS(ArgHandlerB, AInvokeHandler<Arg>)
public:
    void Handle(Arg) override {}
};
// The attribute alone does not make a handler: the class derives only from RefCounted, and Add
// must reject it. NotAnInvoke is the same case for InvokeAttribute.
VORN_TYPE(NotAnEvent).Attr<EventAttribute>(SceneType::None);
VORN_TYPE(NotAnInvoke).Attr<InvokeAttribute>(3);
VORN_TYPE(ArgHandlerA).Attr<InvokeAttribute>(7);
// Same argument type and same id as ArgHandlerA. Either handler can be registered alone, but the
// two together collide on the pair Arg and 7.
VORN_TYPE(ArgHandlerB).Attr<InvokeAttribute>(7);
}  // namespace Faulty

using Registry = KernelFixture;
using Passes = KernelFixture;
using EventPublish = KernelFixture;

// The tag is set after AddChild has returned, when the id is already queued. That is early enough
// for the systems here, since they read it only when a pass reaches the entity. The returned
// reference keeps the object usable even after Dispose.
Ref<Ticker> AddTicker(Entity& parent, const std::string& tag) {
    Ref<Ticker> t = parent.AddChild<Ticker>();
    t->tag = tag;
    return t;
}

// --- registry ------------------------------------------------------------------------

TEST_F(Registry, IndexesConcreteClassesByExactAttributeClass) {
    const auto& systems = Events().GetTypes(vorn::rt::TypeOf<ObjectSystemAttribute>());
    EXPECT_TRUE(systems.count(vorn::rt::TypeOf<TickerUpdate>()));           // inherited from its base
    EXPECT_FALSE(systems.count(vorn::rt::TypeOf<UpdateSystem<Ticker>>()));  // abstract

    // The lookup goes by the exact attribute class. Flagged carries an attribute derived from
    // BaseAttribute and must not appear here, but does appear under EnableClassAttribute below.
    const auto& plain = Events().GetTypes(vorn::rt::TypeOf<BaseAttribute>());
    EXPECT_TRUE(plain.count(vorn::rt::TypeOf<Tagged>()));
    EXPECT_FALSE(plain.count(vorn::rt::TypeOf<Flagged>()));
    EXPECT_FALSE(plain.count(vorn::rt::TypeOf<TickerUpdate>()));
    EXPECT_TRUE(Events().GetTypes(vorn::rt::TypeOf<EnableClassAttribute>()).count(vorn::rt::TypeOf<Flagged>()));
    // An attribute class that no registered type carries yields an empty set, whereas an unknown
    // name given to GetType throws.
    EXPECT_TRUE(Events().GetTypes(vorn::rt::TypeOf<UniqueIdAttribute>()).empty());

    EXPECT_EQ(Events().GetType("VornKernelTests.Ticker"), vorn::rt::TypeOf<Ticker>());
    EXPECT_EQ(Events().GetType("VornGame.EventSystem"), vorn::rt::TypeOf<EventSystem>());
    EXPECT_THROW(Events().GetType("VornKernelTests.Nothing"), vorn::KeyNotFoundException);
}

TEST_F(Registry, RegistrationFailuresNameTheClass) {
    struct Case {
        const char* type;
        const char* message;
        // True where Add rethrows a failed map insertion: the new exception then carries the
        // original one as its inner exception. The two wrong-base cases are raised directly and
        // have none.
        bool wrapsMapError;
    };
    const Case cases[] = {
        {"VornKernelTests.Faulty.NotAnEvent", "type not is AEvent: NotAnEvent", false},
        {"VornKernelTests.Faulty.NotAnInvoke", "type not is callback: NotAnInvoke", false},
        {"VornKernelTests.Faulty.ArgHandlerB", "action type duplicate: Arg 7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A registry of its own: a failed Add leaves its classes indexed.
        Ref<EventSystem> registry = vorn::MakeRef<EventSystem>();
        // ArgHandlerA is let in for every case. In the first two it is the sole handler for Arg 7
        // and causes no error. In the third it meets ArgHandlerB, which produces the duplicate.
        EventSystem::TypeMap map = ModuleTypes({"Tests.Kernel"}, [&](const vorn::rt::Type* t) {
            return t->FullName() == c.type || t->FullName() == "VornKernelTests.Faulty.ArgHandlerA";
        });
        try {
            registry->Add(map);
            ADD_FAILURE() << "no error";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.InnerException() != nullptr, c.wrapsMapError);
        }
    }
}

TEST_F(Registry, ASecondAddDuplicatesNoSystemOrHandler) {
    // The same classes are added a second time. Had the tables been appended to, "update:t", "any"
    // and "process" would each appear twice. The doubled "twice 1" comes from PingTwice's two
    // attributes, not from this call.
    Events().Add(ModuleTypes({"VornGame.Core", "Tests.Kernel"}, RegularType));
    Ref<Ticker> t = AddTicker(Scene(), "t");
    Events().Update();
    Events().PublishAsync(&Scene(), Ping{1}).GetResult();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:t", "any", "process", "twice 1", "twice 1"}));
}

TEST_F(Registry, SystemsOfALaterRegistrationServeOnlyEntitiesRegisteredAfterIt) {
    // At this point no update system for Latecomer is known. The system registered below does not
    // reach back to this entity, so two live Latecomers give a single trace entry.
    Ref<Latecomer> early = Scene().AddChild<Latecomer>();
    Events().Add(
        ModuleTypes({"Tests.Kernel"}, [](const vorn::rt::Type* t) { return InNamespace(t, "VornKernelTests.Later"); }));
    Ref<Latecomer> late = Scene().AddChild<Latecomer>();
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"latecomer"}));
    // The earlier tables stay: the first registration's systems still run.
    Ref<Ticker> t = AddTicker(Scene(), "t");
    Events().Update();
    // Only the last entry is compared, because late has run again in this pass and its entry
    // stands before that of t.
    EXPECT_EQ(Trace().back(), "update:t");
}

// --- passes ------------------------------------------------------------------------------

TEST_F(Passes, EachQueueRunsItsOwnSystemsAndKeepsLiveEntities) {
    Ref<Ticker> t = AddTicker(Scene(), "t");
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Update), 1u);
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::LateUpdate), 1u);
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Load), 1u);
    Events().Update();
    Events().LateUpdate();
    Events().Load();
    // Running again proves that the first Load pass put the live id back. A queue that was merely
    // emptied would give one "load:t".
    Events().Load();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:t", "late:t", "load:t", "load:t"}));
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Load), 1u);
}

TEST_F(Passes, EntityCreatedDuringAPassFirstRunsInTheNextOne) {
    Ref<Ticker> spawner = AddTicker(Scene(), "spawner");
    int spawned = 0;
    // Each run of the spawner adds one more child. The second pass creates child1, but its trace
    // shows only child0, because a pass covers just the ids queued when it began.
    spawner->onUpdate = [&spawned](Ticker& self) { AddTicker(*self.Parent(), "child" + std::to_string(spawned++)); };
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:spawner"}));
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:spawner", "update:spawner", "update:child0"}));
}

TEST_F(Passes, EntityDisposedDuringAPassIsSkippedAndDropped) {
    Ref<Ticker> killer = AddTicker(Scene(), "killer");
    Ref<Ticker> victim = AddTicker(Scene(), "victim");
    // Capturing victim by value keeps the object alive after it has been disposed. Its id is still
    // in the queue behind killer, and the pass has to recognise it as stale and drop it without
    // running the system.
    killer->onUpdate = [victim](Ticker&) { victim->Dispose(); };
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:killer"}));
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Update), 1u);
    // Late-update still holds the stale id until its pass reaches it.
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::LateUpdate), 2u);
    Events().LateUpdate();
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::LateUpdate), 1u);
}

TEST_F(Passes, EntityThatDisposesItselfFromItsOwnUpdate) {
    for (int i = 0; i < 3; ++i) {
        // The reference is local to the loop body, so after each iteration the tree is what holds
        // the entity.
        Ref<Ticker> t = AddTicker(Scene(), "mayfly");
        t->onUpdate = [](Ticker& self) {
            self.Dispose();
            // Reads self after Dispose, which works only because the pass holds a reference of its
            // own while the system runs.
            Trace().push_back(self.IsDisposed() ? "gone" : "alive");
        };
    }
    Events().Update();  // the tree drops its references while the system runs
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "gone"), 3);
    Trace().clear();
    Events().Update();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Update), 0u);
}

// The queue after a pass is what popping every id and pushing the live ones
// back leaves: ids queued by a system stand right behind the entity that
// queued them, stale ids are gone, and the count seen inside a pass is the
// count of that queue.
TEST_F(Passes, QueueOrderIsThatOfPoppingAndPushingBack) {
    std::vector<Ref<Ticker>> t;
    for (int i = 0; i < 6; ++i) t.push_back(AddTicker(Scene(), "t" + std::to_string(i)));
    t[1]->Dispose();  // stale before the pass
    size_t seenCount = 0;
    // The queue is now t3 t4 t5 t0 t2: t1 has been dropped, and t2 was put back before its system
    // ran. Hence a and b land behind t2 and ahead of t3, which is pushed back later.
    t[2]->onUpdate = [&](Ticker& self) {
        t[4]->Dispose();  // stale by the time its turn comes
        AddTicker(*self.Parent(), "a");
        AddTicker(*self.Parent(), "b");
    };
    t[3]->onUpdate = [&](Ticker& self) {
        // The running t3 is already back in the queue, and the disposed t4 still counts because
        // its turn has not come. Two ids waiting plus five put back or new make 7.
        seenCount = Events().QueueCount(InstanceQueueIndex::Update);
        AddTicker(*self.Parent(), "c");
        // Clearing both callbacks keeps the second pass from queueing more entities, so its trace
        // and the final count reflect the first pass alone.
        self.onUpdate = nullptr;
        t[2]->onUpdate = nullptr;
    };
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:t0", "update:t2", "update:t3", "update:t5"}));
    // t4 t5 t0 t2 a b t3 while t3 runs, before it queues c.
    EXPECT_EQ(seenCount, 7u);
    Trace().clear();
    Events().Update();
    // After c was queued, t4 was dropped and t5 pushed back, which leaves t0 t2 a b t3 c t5. The
    // second pass simply reads out that order.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:t0", "update:t2", "update:a", "update:b", "update:t3",
                                                 "update:c", "update:t5"}));
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Update), 7u);
}

TEST_F(Passes, ManyIdsQueuedByOneSystemStandBehindIt) {
    std::vector<Ref<Ticker>> t;
    for (int i = 0; i < 3; ++i) t.push_back(AddTicker(Scene(), "t" + std::to_string(i)));
    t[1]->onUpdate = [](Ticker& self) {
        // Cleared first so that the second pass does not spawn another 40. TickerUpdate runs a
        // copy of the callback, so the loop below can go on using self.
        self.onUpdate = nullptr;
        for (int i = 0; i < 40; ++i) AddTicker(*self.Parent(), "s" + std::to_string(i));
    };
    Events().Update();
    Trace().clear();
    Events().Update();
    std::vector<std::string> expected{"update:t0", "update:t1"};
    for (int i = 0; i < 40; ++i) expected.push_back("update:s" + std::to_string(i));
    // t2 had not been visited when t1 queued the 40 ids, so it is pushed back after them and comes
    // last of 43 entries.
    expected.push_back("update:t2");
    EXPECT_EQ(Trace(), expected);
}

TEST_F(Passes, DropsWithoutQueueingKeepTheOrderAndTheCount) {
    std::vector<Ref<Ticker>> t;
    for (int i = 0; i < 5; ++i) t.push_back(AddTicker(Scene(), "t" + std::to_string(i)));
    size_t seenCount = 0;
    t[0]->onUpdate = [&](Ticker&) { t[1]->Dispose(); };
    t[2]->onUpdate = [&](Ticker& self) {
        seenCount = Events().QueueCount(InstanceQueueIndex::Update);
        // Disposed after the count was taken. The next pass must find the id stale and skip it,
        // leaving t0, t3 and t4.
        self.Dispose();
    };
    Events().Update();
    EXPECT_EQ(seenCount, 4u);  // t1 dropped, t2 still queued while it runs
    Trace().clear();
    t[0]->onUpdate = nullptr;
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:t0", "update:t3", "update:t4"}));
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Update), 3u);
}

// A system that starts the pass again: the inner pass runs over the queue as
// the outer one's pops and pushes have left it, and the outer one then visits
// what it had not visited.
TEST_F(Passes, APassStartedFromASystemGoesOnFromTheQueueItLeaves) {
    std::vector<Ref<Ticker>> t;
    for (int i = 0; i < 4; ++i) t.push_back(AddTicker(Scene(), "t" + std::to_string(i)));
    t[1]->onUpdate = [&](Ticker& self) {
        // Must happen before the nested Update, because the inner pass visits t1 again. With the
        // callback still set it would start yet another pass each time, without end.
        self.onUpdate = nullptr;
        t[0]->Dispose();
        AddTicker(*self.Parent(), "n");
        // The queue here is t2 t3 t0 t1 n. The inner pass runs t2 t3 t1 n and drops t0, leaving t2
        // t3 t1 n. The outer pass began with four ids and has visited two, so it takes two more,
        // t2 and t3, and ends with t1 n t2 t3.
        Events().Update();
    };
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:t0", "update:t1", "update:t2", "update:t3", "update:t1",
                                                 "update:n", "update:t2", "update:t3"}));
    Trace().clear();
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:t1", "update:n", "update:t2", "update:t3"}));
}

// A system filed under the pass's interface without implementing it ends the
// pass with the conversion error; the ids not yet visited run first next time.
TEST_F(Passes, AConversionErrorEndsThePassAndLeavesTheRestQueued) {
    Ref<Ticker> a = AddTicker(Scene(), "a");
    Ref<Misfit> misfit = Scene().AddChild<Misfit>();
    Ref<Ticker> b = AddTicker(Scene(), "b");
    EXPECT_THROW(Events().Update(), vorn::InvalidCastException);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:a"}));
    // Misfit was put back before the conversion failed, so all three ids remain, in the order b a
    // misfit. The next pass therefore runs b and a before it fails again.
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Update), 3u);
    Trace().clear();
    EXPECT_THROW(Events().Update(), vorn::InvalidCastException);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:b", "update:a"}));
    misfit->Dispose();
    Trace().clear();
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update:b", "update:a"}));
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Update), 2u);
}

TEST_F(Passes, AFailingSystemIsLoggedOnceAndTheNextStillRuns) {
    Ref<Twin> twin = Scene().AddChild<Twin>();
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"twin second"}));
    EXPECT_EQ(CountLogged("Error", "twin boom"), 1);
    Events().Update();
    // The trace is not cleared between the passes: one entry from each, just as the log gains one
    // error for each.
    EXPECT_EQ(Trace().size(), 2u);
    EXPECT_EQ(CountLogged("Error", "twin boom"), 2);
}

TEST_F(Passes, ARegistrationFromARunningSystemKeepsTheRunningSystemAlive) {
    Ref<Reloader> first = Scene().AddChild<Reloader>();
    Ref<Reloader> second = Scene().AddChild<Reloader>();
    Events().Update();
    // Each entity ran the system of the table current at its turn: a new
    // instance after the first reload.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"reloaded 1", "reloaded 1"}));
    Events().Update();
    EXPECT_EQ(Trace().size(), 4u);
}

// --- events ------------------------------------------------------------------------------

TEST_F(EventPublish, SceneFiltersPickTheHandlers) {
    Ref<EttScene> game = EntitySceneFactory::CreateScene(3, SceneType::Game, "Game", &Scene());
    // Scene() is a Process scene. Its handlers finish without suspending, so the task is already
    // complete when the call returns and nothing has to be waited for.
    Task<> onProcess = Events().PublishAsync(&Scene(), Ping{1});
    EXPECT_TRUE(onProcess.IsCompletedSuccessfully());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"any", "process", "twice 1", "twice 1"}));
    Trace().clear();
    Events().PublishAsync(game.Get(), Ping{2}).GetResult();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"any", "twice 2"}));
    Trace().clear();
    Events().Publish(game.Get(), Ping{3});
    // Publish is checked by its trace alone, which is complete as soon as the call returns because
    // these handlers never suspend.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"any", "twice 3"}));
}

TEST_F(EventPublish, HandlersRunInterleavedAndFailuresStopNobody) {
    gate = CompletionSource<>();
    Task<> publish = Events().PublishAsync(&Scene(), Race{});
    // Two of the four handlers are suspended on the gate, and the publish is not complete until
    // they have ended.
    EXPECT_FALSE(publish.IsCompleted());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"waits: start", "fails later: start", "last"}));
    EXPECT_EQ(CountLogged("Error", "fails at once"), 1);
    EXPECT_EQ(CountLogged("Error", "fails later"), 0);

    // Resumes both waiting handlers within this call, so the checks below can follow directly.
    gate.TrySetResult();

    // Neither failure reaches the publisher: both are logged, and the publish still counts as
    // successful.
    EXPECT_TRUE(publish.IsCompletedSuccessfully());
    EXPECT_EQ(Trace().back(), "waits: done");
    EXPECT_EQ(CountLogged("Error", "fails at once"), 1);
    EXPECT_EQ(CountLogged("Error", "fails later"), 1);
}

TEST_F(EventPublish, PublishWithoutHandlersCompletesAtOnceAndNullSceneFails) {
    EXPECT_TRUE(Events().PublishAsync(&Scene(), Unheard{}).IsCompletedSuccessfully());
    // The call itself does not throw. The error is carried by the returned task and, unlike a
    // handler's failure, is not written to the log.
    EXPECT_TRUE(Events().PublishAsync(nullptr, Ping{}).IsFaulted());
    EXPECT_TRUE(log->entries.empty());
}

TEST_F(EventPublish, InvokeByArgumentTypeAndId) {
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument list.
    EXPECT_EQ((Events().Invoke<Calc, int>(1, Calc{21})), 42);
    Events().Invoke<Calc>(Calc{5});  // id 0
    EXPECT_EQ(Trace(), (std::vector<std::string>{"calc 5"}));
    EXPECT_THROW(Events().Invoke<Calc>(9, Calc{}), vorn::KeyNotFoundException);
    // Id 0 does exist for Calc, but CalcPrint returns nothing. A handler found with the wrong
    // result type gives a cast error, while a missing id or argument type gives a key error.
    EXPECT_THROW((Events().Invoke<Calc, int>(0, Calc{})), vorn::InvalidCastException);
    EXPECT_THROW(Events().Invoke<Unheard>(Unheard{}), vorn::KeyNotFoundException);
}

}  // namespace VornKernelTests
