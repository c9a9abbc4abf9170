#include "kernel/EventSystem.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>
#include <utility>

#include "kernel/EttScene.h"
#include "kernel/Root.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"

template class VornGame::Singleton<VornGame::EventSystem>;

namespace VornGame {

VORN_TYPE(EventSystem);

namespace detail {
void ThrowNotEntityOf(const vorn::RefCounted& o, const vorn::rt::Type* expected) {
    throw vorn::InvalidCastException("Unable to cast object of type '" + o.GetType()->FullName() + "' to type '" +
                                     expected->FullName() + "'.");
}
}  // namespace detail

// --- tables ------------------------------------------------------------------

EventSystem::TypeSystems::~TypeSystems() {
    for (auto& slot : typeSystemsMap) delete slot.value;
}

EventSystem::OneTypeSystems& EventSystem::TypeSystems::GetOrCreateOneTypeSystems(const vorn::rt::Type* type) {
    if (OneTypeSystems* r = GetOneTypeSystems(type)) return *r;
    auto* r = new OneTypeSystems();
    typeSystemsMap.Insert(type, r);
    return *r;
}

void EventSystem::TypeSystems::ResolvePassLists(OneTypeSystems& record) {
    const vorn::rt::Type* passes[3] = {vorn::rt::TypeOf<IUpdateSystem>(), vorn::rt::TypeOf<ILateUpdateSystem>(),
                                       vorn::rt::TypeOf<ILoadSystem>()};
    for (int i = 0; i < 3; ++i) {
        PassList& list = record.passes[i];
        list.systems = record.Map.Get(passes[i]);
        list.exact = nullptr;
        list.direct.clear();
        if (list.systems == nullptr) continue;
        // Direct calls only when every system offers one for the same type;
        // otherwise every entity goes through Run.
        const std::type_info* exact = nullptr;
        for (const SystemEntry& e : *list.systems) {
            auto* direct = dynamic_cast<detail::IDirectPass*>(e.system);
            detail::DirectCall call = direct ? direct->Direct() : detail::DirectCall{};
            if (call.call == nullptr || (exact != nullptr && call.entityType != exact)) {
                exact = nullptr;
                list.direct.clear();
                break;
            }
            exact = call.entityType;
            list.direct.push_back(call);
        }
        list.exact = exact;
    }
}

EventSystem::EventSystem()
    : allEvents(vorn::MakeRef<EventTable>()),
      allInvokes(vorn::MakeRef<InvokeTable>()),
      typeSystems(vorn::MakeRef<TypeSystems>()) {}

EventSystem::~EventSystem() = default;

// --- registry ----------------------------------------------------------------

void EventSystem::Add(const TypeMap& addTypes) {
    const vorn::rt::Type* baseAttribute = vorn::rt::TypeOf<BaseAttribute>();
    for (const auto& [name, type] : addTypes) {
        if (auto it = allTypes.find(name); it != allTypes.end())
            it.value() = type;
        else
            allTypes.emplace(name, type);
        if (type == nullptr || type->IsAbstract()) continue;
        for (const auto& attribute : type->GetAttributes(baseAttribute, true)) types.Add(attribute->GetType(), type);
    }

    // Systems. The new table goes in at once; a dispatch that is running
    // keeps the old one alive.
    {
        auto table = vorn::MakeRef<TypeSystems>();
        typeSystems = table;
        ++changes_;
        for (const vorn::rt::Type* type : GetTypes(vorn::rt::TypeOf<ObjectSystemAttribute>())) {
            if (type->IsAbstract()) continue;
            vorn::Ref<vorn::RefCounted> obj = type->Create();
            auto* system = dynamic_cast<ISystemType*>(obj.Get());
            if (system == nullptr) continue;
            OneTypeSystems& record = table->GetOrCreateOneTypeSystems(system->Type());
            record.Map.Add(system->SystemType(), SystemEntry{obj, system, nullptr});
            int index = static_cast<int>(system->GetInstanceQueueIndex());
            if (index > static_cast<int>(InstanceQueueIndex::None) && index < static_cast<int>(InstanceQueueIndex::Max))
                record.QueueFlag[index] = true;
            TypeSystems::ResolvePassLists(record);
        }
    }

    // Event handlers: one instance per class, one entry per own EventAttribute.
    {
        auto table = vorn::MakeRef<EventTable>();
        allEvents = table;
        for (const vorn::rt::Type* type : GetTypes(vorn::rt::TypeOf<EventAttribute>())) {
            vorn::Ref<vorn::RefCounted> obj = type->Create();
            auto* iEvent = dynamic_cast<VornGame::IEvent*>(obj.Get());
            if (iEvent == nullptr) throw vorn::Exception("type not is AEvent: " + type->Name());
            for (const auto& attribute : type->OwnAttributes()) {
                auto* eventAttribute = dynamic_cast<EventAttribute*>(attribute.Get());
                if (eventAttribute == nullptr) continue;
                auto it = table->map.find(iEvent->Type());
                if (it == table->map.end()) it = table->map.emplace(iEvent->Type(), std::vector<EventInfo>()).first;
                it.value().push_back(EventInfo{obj, iEvent, eventAttribute->SceneType()});
            }
        }
    }

    // Invoke handlers: argument type → id → handler.
    {
        auto table = vorn::MakeRef<InvokeTable>();
        allInvokes = table;
        for (const vorn::rt::Type* type : GetTypes(vorn::rt::TypeOf<InvokeAttribute>())) {
            vorn::Ref<vorn::RefCounted> obj = type->Create();
            auto* iInvoke = dynamic_cast<IInvoke*>(obj.Get());
            if (iInvoke == nullptr) throw vorn::Exception("type not is callback: " + type->Name());
            for (const auto& attribute : type->OwnAttributes()) {
                auto* invokeAttribute = dynamic_cast<InvokeAttribute*>(attribute.Get());
                if (invokeAttribute == nullptr) continue;
                auto it = table->map.find(iInvoke->Type());
                if (it == table->map.end())
                    it =
                        table->map.emplace(iInvoke->Type(), tsl::ordered_map<int, vorn::Ref<vorn::RefCounted>>()).first;
                if (!it.value().emplace(invokeAttribute->Type(), obj).second) {
                    auto inner = std::make_exception_ptr(
                        vorn::ArgumentException("An item with the same key has already been added. Key: " +
                                                std::to_string(invokeAttribute->Type())));
                    throw vorn::Exception(vorn::Format("action type duplicate: {0} {1}", iInvoke->Type()->Name(),
                                                       invokeAttribute->Type()),
                                          inner);
                }
            }
        }
    }
}

const EventSystem::TypeSet& EventSystem::GetTypes(const vorn::rt::Type* systemAttributeType) const {
    return types.Get(systemAttributeType);
}

const vorn::rt::Type* EventSystem::GetType(const std::string& typeName) const {
    auto it = allTypes.find(typeName);
    if (it == allTypes.end())
        throw vorn::KeyNotFoundException("The given key '" + typeName + "' was not present in the dictionary.");
    return it->second;
}

// --- systems -----------------------------------------------------------------

void EventSystem::RegisterSystem(Entity& component) {
    OneTypeSystems* record = typeSystems->GetOneTypeSystems(component.GetType());
    if (record == nullptr) return;
    for (int i = 0; i < 3; ++i)
        if (record->QueueFlag[i]) {
            queues[i].push(component.InstanceId());
            ++changes_;
        }
}

void EventSystem::Settle(FifoRing<std::int64_t>& queue, PassWalk& walk) noexcept {
    // In place the queue is [kept | dropped | not visited | pushed meanwhile];
    // the pops and pushes would have left [not visited | kept | pushed].
    queue.linearize();
    std::int64_t* ids = queue.data();
    const size_t size = queue.size();
    const size_t taken = walk.Taken(), kept = walk.Kept();
    std::rotate(ids, ids + taken, ids + walk.count);
    const size_t rest = walk.count - taken;
    std::copy(ids + walk.count, ids + size, ids + rest + kept);
    queue.truncate(rest + kept + (size - walk.count));
    walk.rotating = true;
    walk.expected = SIZE_MAX;
}

template <class I>
void EventSystem::RunPass(int index) {
    FifoRing<std::int64_t>& queue = queues[index];
    // A pass already walking this queue (a system started it again) goes
    // on by rotation, from the state its pops and pushes would have left.
    if (PassWalk* outer = walks_[index]) {
        Settle(queue, *outer);
        walks_[index] = nullptr;
        ++changes_;
    }
    const size_t n = queue.size();
    if (n == 0) return;
    Root* root = Root::Instance();
    if (root == nullptr) throw vorn::NullReferenceException("Root is not registered");

    // Held for the whole pass; a registration from a system swaps the member
    // and the next entity looks its systems up in the new table.
    vorn::Ref<TypeSystems> table = typeSystems;
    // An entity that a system disposes stays valid until the pass ends.
    Root::PassScope scope(*root);
    // Runs of one type skip the look-up: the C++ type is read from the
    // object (no call) and compared with the last one.
    const std::type_info* lastType = nullptr;
    const PassList* list = nullptr;
    // With one direct call for the type (the usual case) it is held here;
    // null sends the entity to the general path below.
    void (*call)(void*, Entity&) = nullptr;
    void* system = nullptr;
    std::uint64_t seen = changes_;

    // The entity to run, or null when its id is dropped (both helpers are
    // inlined into the two loops below).
    auto find = [&](std::int64_t id) __attribute__((always_inline))->Entity* {
        Entity* entity = root->Get(id);
        if (entity == nullptr || entity->IsDisposed()) return nullptr;
        const std::type_info* type = &typeid(*entity);
        if (type != lastType) [[unlikely]] {
            OneTypeSystems* record = table->GetOneTypeSystems(entity->GetType());
            list = record && record->passes[index].systems ? &record->passes[index] : nullptr;
            call = nullptr;
            if (list && list->exact == type && list->direct.size() == 1) {
                call = list->direct.front().call;
                system = list->direct.front().system;
            }
            lastType = type;
        }
        if (call != nullptr) [[likely]]
            return entity;
        return list != nullptr ? entity : nullptr;
    };
    auto run = [&](Entity & entity) __attribute__((always_inline)) {
        if (call != nullptr) [[likely]] {
            try {
                call(system, entity);
            } catch (...) {
                Log::Error(std::current_exception());
            }
        } else if (list->exact == lastType) {
            for (const detail::DirectCall& d : list->direct) {
                try {
                    d.call(d.system, entity);
                } catch (...) {
                    Log::Error(std::current_exception());
                }
            }
        } else {
            for (const SystemEntry& e : *list->systems) {
                I* s = e.As<I>();
                try {
                    s->Run(entity);
                } catch (...) {
                    Log::Error(std::current_exception());
                }
            }
        }
    };
    // After a system ran: a registration may have swapped the table.
    auto retable = [&] {
        seen = changes_;
        if (table.Get() != typeSystems.Get()) {
            table = typeSystems;
            lastType = nullptr;
        }
    };
    // ... or something touched the queue. True when the pass must go on by rotation.
    auto changed = [&](PassWalk& walk) -> bool {
        retable();
        if (walk.rotating) return true;
        if (queue.size() == walk.expected) return false;
        Settle(queue, walk);
        return true;
    };

    PassWalk walk;
    walk.count = walk.expected = n;
    walks_[index] = &walk;
    struct Leave {
        PassWalk*& slot;
        PassWalk& walk;
        ~Leave() {
            if (slot == &walk) slot = nullptr;
        }
    } leave{walks_[index], walk};

    try {
        // The walk reads the ids in one run (the head only moves when a pass
        // rotates, so this seldom moves anything).
        queue.linearize();
        std::int64_t* const ids = queue.data();
        std::int64_t* next = ids;
        std::int64_t* out = ids;
        std::int64_t* const end = ids + n;
        walk.base = walk.next = walk.out = reinterpret_cast<std::uintptr_t>(ids);
        while (next != end) {
            const std::int64_t id = *next++;
            Entity* entity = find(id);
            if (entity == nullptr) continue;
            if (out + 1 != next) *out = id;
            ++out;
            walk.next = reinterpret_cast<std::uintptr_t>(next);
            walk.out = reinterpret_cast<std::uintptr_t>(out);
            run(*entity);
            if (changes_ != seen) [[unlikely]] {
                if (changed(walk)) break;
            }
        }
        if (!walk.rotating) {
            queue.truncate(static_cast<size_t>(out - ids));
            return;
        }
    } catch (...) {
        if (!walk.rotating) Settle(queue, walk);
        throw;
    }

    walks_[index] = nullptr;
    for (size_t left = n - walk.Taken(); left-- > 0;) {
        Entity* entity = find(queue.front());
        if (entity == nullptr) {
            queue.pop();
            continue;
        }
        queue.rotate();
        run(*entity);
        if (changes_ != seen) [[unlikely]]
            retable();
    }
}

void EventSystem::Update() { RunPass<IUpdateSystem>(static_cast<int>(InstanceQueueIndex::Update)); }

void EventSystem::LateUpdate() { RunPass<ILateUpdateSystem>(static_cast<int>(InstanceQueueIndex::LateUpdate)); }

void EventSystem::Load() { RunPass<ILoadSystem>(static_cast<int>(InstanceQueueIndex::Load)); }

// --- events and invokes --------------------------------------------------------

VornGame::SceneType EventSystem::SceneTypeOf(EttScene* scene) {
    if (scene == nullptr) throw vorn::NullReferenceException("scene is null");
    return scene->SceneType();
}

vorn::Ref<vorn::RefCounted> EventSystem::Retain(EttScene* scene) { return vorn::Ref<vorn::RefCounted>(scene); }

void EventSystem::ThrowNoInvoke(const vorn::rt::Type* argType, int id) {
    throw vorn::KeyNotFoundException(vorn::Format("invoke handler not found: {0} {1}", argType->Name(), id));
}

void EventSystem::ThrowWrongInvoke(const vorn::RefCounted& handler, const vorn::rt::Type* argType) {
    throw vorn::InvalidCastException(vorn::Format("invoke handler {0} is not of the called form for {1}",
                                                  handler.GetType()->Name(), argType->Name()));
}

}  // namespace VornGame
