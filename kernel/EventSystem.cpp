#include "kernel/EventSystem.h"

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
        if (record->QueueFlag[i]) queues[i].push(component.InstanceId());
}

template <class I>
void EventSystem::RunPass(int index) {
    FifoRing<std::int64_t>& queue = queues[index];
    size_t n = queue.size();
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
    // The entity is exactly of the type the direct calls serve; with one
    // system (the usual case) its call is held here.
    bool direct = false;
    void (*call)(void*, Entity&) = nullptr;
    void* system = nullptr;

    while (n-- > 0) {
        std::int64_t id = queue.front();
        Entity* entity = root->Get(id);
        if (entity == nullptr || entity->IsDisposed()) {
            queue.pop();
            continue;
        }
        if (table.Get() != typeSystems.Get()) [[unlikely]] {
            table = typeSystems;
            lastType = nullptr;
        }
        const std::type_info* type = &typeid(*entity);
        if (type != lastType) [[unlikely]] {
            OneTypeSystems* record = table->GetOneTypeSystems(entity->GetType());
            list = record && record->passes[index].systems ? &record->passes[index] : nullptr;
            direct = list && list->exact == type;
            call = nullptr;
            if (direct && list->direct.size() == 1) {
                call = list->direct.front().call;
                system = list->direct.front().system;
            }
            lastType = type;
        }
        if (list == nullptr) {
            queue.pop();
            continue;
        }
        queue.rotate();

        if (call != nullptr) [[likely]] {
            try {
                call(system, *entity);
            } catch (...) {
                Log::Error(std::current_exception());
            }
        } else if (direct) {
            for (const detail::DirectCall& d : list->direct) {
                try {
                    d.call(d.system, *entity);
                } catch (...) {
                    Log::Error(std::current_exception());
                }
            }
        } else {
            for (const SystemEntry& e : *list->systems) {
                I* s = e.As<I>();
                try {
                    s->Run(*entity);
                } catch (...) {
                    Log::Error(std::current_exception());
                }
            }
        }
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
