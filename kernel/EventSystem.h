#pragma once
// The kernel's registry of systems, event handlers and invoke handlers, found
// by attribute in the types of each module handed to Add, and their dispatch:
// one-shot systems per entity, the update, late-update and load passes over
// queues of instance ids, events per argument type, invoke handlers per
// argument type and id.
//
// Every Add builds new tables and swaps them in. A dispatch, pass or publish
// holds the tables it started with, so a registration from inside a running
// system or handler never frees the object that is running.

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#include <tsl/ordered_map.h>

#include "kernel/AEvent.h"
#include "kernel/AInvokeHandler.h"
#include "kernel/Entity.h"
#include "kernel/EntitySystems.h"
#include "kernel/FifoRing.h"
#include "kernel/FlatMap.h"
#include "kernel/IEvent.h"
#include "kernel/ISystemType.h"
#include "kernel/ListComponent.h"
#include "kernel/Log.h"
#include "kernel/SceneType.h"
#include "kernel/Singleton.h"
#include "kernel/UnOrderMultiMap.h"
#include "kernel/UnOrderMultiMapSet.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"
#include "platform/rt/Type.h"
#include "platform/task/Task.h"

namespace VornGame {

class EttScene;

class EventSystem : public Singleton<EventSystem>, public ISingletonUpdate, public ISingletonLateUpdate {
    VORN_CLASS(EventSystem, Singleton<EventSystem>)
public:
    // Full type name → type, in the order the module lists them.
    using TypeMap = tsl::ordered_map<std::string, const vorn::rt::Type*>;
    using TypeSet = UnOrderMultiMapSet<const vorn::rt::Type*, const vorn::rt::Type*>::Set;

    EventSystem();
    ~EventSystem() override;

    using Singleton<EventSystem>::Destroy;

    // --- registry --------------------------------------------------------
    // Registers the types and rebuilds the system, event and invoke tables
    // from everything registered so far.
    void Add(const TypeMap& addTypes);
    // The classes that carry exactly that attribute class (empty when none).
    const TypeSet& GetTypes(const vorn::rt::Type* systemAttributeType) const;
    const TypeMap& GetTypes() const { return allTypes; }
    // KeyNotFoundException for a name that is not registered.
    const vorn::rt::Type* GetType(const std::string& typeName) const;

    // --- systems ---------------------------------------------------------
    void RegisterSystem(Entity& component);
    void Awake(Entity& component) { Dispatch<IAwakeSystem>(component); }
    template <class P1>
    void Awake(Entity& component, P1 p1) {
        Dispatch<IAwakeSystem1<P1>>(component, p1);
    }
    template <class P1, class P2>
    void Awake(Entity& component, P1 p1, P2 p2) {
        Dispatch<IAwakeSystem2<P1, P2>>(component, p1, p2);
    }
    template <class P1, class P2, class P3>
    void Awake(Entity& component, P1 p1, P2 p2, P3 p3) {
        Dispatch<IAwakeSystem3<P1, P2, P3>>(component, p1, p2, p3);
    }
    template <class P1, class P2, class P3, class P4>
    void Awake(Entity& component, P1 p1, P2 p2, P3 p3, P4 p4) {
        Dispatch<IAwakeSystem4<P1, P2, P3, P4>>(component, p1, p2, p3, p4);
    }
    void Destroy(Entity& component) { Dispatch<IDestroySystem>(component); }
    void Deserialize(Entity& component) { Dispatch<IDeserializeSystem>(component); }
    void AddComponent(Entity& entity, Entity& component) { Dispatch<IAddComponentSystem>(entity, component); }
    void GetComponent(Entity& entity, Entity& component) { Dispatch<IGetComponentSystem>(entity, component); }

    // The passes: each live entity queued when the pass began runs once.
    void Update() override;
    void LateUpdate() override;
    void Load();

    // --- events ----------------------------------------------------------
    // Starts every handler of T whose scene filter matches, in registration
    // order, and completes when all have completed. A failing handler is
    // logged by its own Handle; the publish still succeeds.
    template <class T>
    vorn::task::Task<> PublishAsync(EttScene* scene, T a);
    // Starts the same handlers and does not wait for them.
    template <class T>
    void Publish(EttScene* scene, T a);

    // --- invoke handlers -------------------------------------------------
    // The handler filed under A and the id runs synchronously. No handler:
    // KeyNotFoundException "invoke handler not found: " + A + " " + id; a
    // handler of the other form: InvalidCastException.
    template <class A>
    void Invoke(int type, A args);
    template <class A, class T>
    T Invoke(int type, A args);
    // The forms without an id use id 0.
    template <class A>
    void Invoke(A args) {
        Invoke<A>(0, std::move(args));
    }
    template <class A, class T>
    T Invoke(A args) {
        return Invoke<A, T>(0, std::move(args));
    }

    // Queued instance ids per queue (tests and diagnostics).
    size_t QueueCount(InstanceQueueIndex index) const {
        const int i = static_cast<int>(index);
        const PassWalk* walk = walks_[i];
        return queues[i].size() - (walk ? walk->Taken() - walk->Kept() : 0);
    }

private:
    struct SystemEntry {
        vorn::Ref<vorn::RefCounted> object;
        ISystemType* system = nullptr;
        // The object as the interface of its list, resolved on first dispatch.
        mutable void* iface = nullptr;

        template <class I>
        I* As() const {
            if (iface == nullptr) {
                I* p = dynamic_cast<I*>(system);
                if (p == nullptr)
                    throw vorn::InvalidCastException("system " + object->GetType()->Name() + " is not " +
                                                     vorn::rt::TypeOf<I>()->Name());
                iface = p;
            }
            return static_cast<I*>(iface);
        }
    };
    using SystemList = std::vector<SystemEntry>;

    // A pass's list: the systems, and the direct calls that serve entities of
    // exactly the type `exact` (null when some system offers none).
    struct PassList {
        const SystemList* systems = nullptr;
        const std::type_info* exact = nullptr;
        std::vector<detail::DirectCall> direct;
    };

    struct OneTypeSystems {
        UnOrderMultiMap<const vorn::rt::Type*, SystemEntry> Map;
        std::array<bool, 3> QueueFlag{};
        // The lists of the three pass interfaces, resolved after each system
        // is added.
        std::array<PassList, 3> passes{};
    };

    class TypeSystems : public vorn::RefCounted {
    public:
        ~TypeSystems() override;
        OneTypeSystems& GetOrCreateOneTypeSystems(const vorn::rt::Type* type);
        OneTypeSystems* GetOneTypeSystems(const vorn::rt::Type* type) const {
            OneTypeSystems* const* r = typeSystemsMap.Find(type);
            return r ? *r : nullptr;
        }
        const SystemList* GetSystems(const vorn::rt::Type* type, const vorn::rt::Type* systemType) const {
            OneTypeSystems* r = GetOneTypeSystems(type);
            return r ? r->Map.Get(systemType) : nullptr;
        }
        static void ResolvePassLists(OneTypeSystems& record);

    private:
        FlatMap<const vorn::rt::Type*, OneTypeSystems*> typeSystemsMap;
    };

    struct EventInfo {
        vorn::Ref<vorn::RefCounted> object;
        VornGame::IEvent* iEvent = nullptr;
        VornGame::SceneType sceneType = VornGame::SceneType::None;

        VornGame::IEvent* IEvent() const { return iEvent; }
        VornGame::SceneType SceneType() const { return sceneType; }
    };
    class EventTable : public vorn::RefCounted {
    public:
        tsl::ordered_map<const vorn::rt::Type*, std::vector<EventInfo>> map;
    };
    class InvokeTable : public vorn::RefCounted {
    public:
        tsl::ordered_map<const vorn::rt::Type*, tsl::ordered_map<int, vorn::Ref<vorn::RefCounted>>> map;
    };

    template <class I, class... Args>
    void Dispatch(Entity& entity, Args&... args) {
        vorn::Ref<TypeSystems> table = typeSystems;
        const SystemList* list = table->GetSystems(entity.GetType(), vorn::rt::TypeOf<I>());
        if (list == nullptr) return;
        vorn::Ref<Entity> hold(&entity);
        for (const SystemEntry& e : *list) {
            I* system = e.As<I>();
            try {
                system->Run(entity, args...);
            } catch (...) {
                Log::Error(std::current_exception());
            }
        }
    }

    // A pass walks its queue in place: the ids it keeps stay where they are
    // (moved up over the ones it drops), which is the order that popping
    // each and pushing the live ones back gives. When something else touches
    // the queue meanwhile (a system registers an entity, or starts the same
    // pass again) or an error leaves the pass, the queue is put into the
    // state the pops and pushes would have left, and the pass goes on by
    // rotating it.
    struct PassWalk {
        size_t count = 0;     // ids queued when the pass began
        size_t expected = 0;  // the queue's size while nothing else touches it
        bool rotating = false;
        // Where the walk reads and writes, as addresses (the buffer may have
        // moved when they are read): the ids from base to next are visited,
        // and those it kept lie from base to out.
        std::uintptr_t base = 0, next = 0, out = 0;
        size_t Taken() const noexcept { return (next - base) / sizeof(std::int64_t); }
        size_t Kept() const noexcept { return (out - base) / sizeof(std::int64_t); }
    };
    static void Settle(FifoRing<std::int64_t>& queue, PassWalk& walk) noexcept;

    template <class I>
    void RunPass(int index);

    // Scene of a publish: its kind, NullReferenceException for none.
    static VornGame::SceneType SceneTypeOf(EttScene* scene);
    static vorn::Ref<vorn::RefCounted> Retain(EttScene* scene);
    [[noreturn]] static void ThrowNoInvoke(const vorn::rt::Type* argType, int id);
    [[noreturn]] static void ThrowWrongInvoke(const vorn::RefCounted& handler, const vorn::rt::Type* argType);

    template <class T>
    static vorn::task::Task<> PublishAsyncImpl(vorn::Ref<EventTable> table, vorn::Ref<vorn::RefCounted> keepScene,
                                               EttScene* scene, T a);

    TypeMap allTypes;
    UnOrderMultiMapSet<const vorn::rt::Type*, const vorn::rt::Type*> types;
    vorn::Ref<EventTable> allEvents;
    vorn::Ref<InvokeTable> allInvokes;
    vorn::Ref<TypeSystems> typeSystems;
    std::array<FifoRing<std::int64_t>, 3> queues;
    // The pass walking each queue in place, if any.
    std::array<PassWalk*, 3> walks_{};
    // Counts what a running pass must notice after each system: a new
    // table, an id queued, a pass started again.
    std::uint64_t changes_ = 0;
};

// --- templates -------------------------------------------------------------

template <class T>
vorn::task::Task<> EventSystem::PublishAsync(EttScene* scene, T a) {
    vorn::Ref<EventTable> table = allEvents;
    auto it = table->map.find(vorn::rt::TypeOf<T>());
    if (it == table->map.end()) return vorn::task::Task<>::CompletedTask();
    return PublishAsyncImpl<T>(std::move(table), Retain(scene), scene, std::move(a));
}

template <class T>
vorn::task::Task<> EventSystem::PublishAsyncImpl(vorn::Ref<EventTable> table, vorn::Ref<vorn::RefCounted> keepScene,
                                                 EttScene* scene, T a) {
    (void)keepScene;
    const std::vector<EventInfo>& list = table->map.find(vorn::rt::TypeOf<T>())->second;
    vorn::Ref<ListComponent<vorn::task::Task<>>> tasks = ListComponent<vorn::task::Task<>>::Create();
    struct Return {
        ListComponent<vorn::task::Task<>>* list;
        ~Return() { list->Dispose(); }
    } giveBack{tasks.Get()};
    VornGame::SceneType sceneType = SceneTypeOf(scene);
    for (const EventInfo& info : list) {
        if (sceneType != info.sceneType && info.sceneType != VornGame::SceneType::None) continue;
        auto* handler = dynamic_cast<AEvent<T>*>(info.iEvent);
        if (handler == nullptr) {
            Log::Error("event error: " + info.object->GetType()->Name());
            continue;
        }
        tasks->push_back(handler->Handle(vorn::Ref<EttScene>(scene), a));
    }
    // Waits for all of them; Handle never fails, the guard is for the wait.
    try {
        for (auto& t : *tasks) co_await t;
    } catch (...) {
        Log::Error(std::current_exception());
    }
}

template <class T>
void EventSystem::Publish(EttScene* scene, T a) {
    vorn::Ref<EventTable> table = allEvents;
    auto it = table->map.find(vorn::rt::TypeOf<T>());
    if (it == table->map.end()) return;
    VornGame::SceneType sceneType = SceneTypeOf(scene);
    for (const EventInfo& info : it->second) {
        if (sceneType != info.sceneType && info.sceneType != VornGame::SceneType::None) continue;
        auto* handler = dynamic_cast<AEvent<T>*>(info.iEvent);
        if (handler == nullptr) {
            Log::Error("event error: " + info.object->GetType()->Name());
            continue;
        }
        // Handle keeps its handler alive and logs its own failure.
        handler->Handle(vorn::Ref<EttScene>(scene), a).Forget();
    }
}

template <class A>
void EventSystem::Invoke(int type, A args) {
    vorn::Ref<InvokeTable> table = allInvokes;
    auto it = table->map.find(vorn::rt::TypeOf<A>());
    if (it == table->map.end()) ThrowNoInvoke(vorn::rt::TypeOf<A>(), type);
    auto h = it->second.find(type);
    if (h == it->second.end()) ThrowNoInvoke(vorn::rt::TypeOf<A>(), type);
    auto* handler = dynamic_cast<AInvokeHandler<A>*>(h->second.Get());
    if (handler == nullptr) ThrowWrongInvoke(*h->second, vorn::rt::TypeOf<A>());
    handler->Handle(std::move(args));
}

template <class A, class T>
T EventSystem::Invoke(int type, A args) {
    vorn::Ref<InvokeTable> table = allInvokes;
    auto it = table->map.find(vorn::rt::TypeOf<A>());
    if (it == table->map.end()) ThrowNoInvoke(vorn::rt::TypeOf<A>(), type);
    auto h = it->second.find(type);
    if (h == it->second.end()) ThrowNoInvoke(vorn::rt::TypeOf<A>(), type);
    auto* handler = dynamic_cast<AInvokeHandler<A, T>*>(h->second.Get());
    if (handler == nullptr) ThrowWrongInvoke(*h->second, vorn::rt::TypeOf<A>());
    return handler->Handle(std::move(args));
}

namespace detail {
template <class... P>
void AwakeEntity(Entity& entity, P&... p) {
    EventSystem* es = EventSystem::Instance();
    if (es == nullptr) throw vorn::NullReferenceException("EventSystem is not registered");
    if constexpr (sizeof...(P) == 0) {
        es->Awake(entity);
    } else {
        es->template Awake<P...>(entity, p...);
    }
}
}  // namespace detail

}  // namespace VornGame

extern template class VornGame::Singleton<VornGame::EventSystem>;

#include "kernel/EttScene.h"
