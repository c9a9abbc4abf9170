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

void EventSystem::TypeSystems::ResolveQueueLists() {
    const vorn::rt::Type* passes[3] = {vorn::rt::TypeOf<IUpdateSystem>(), vorn::rt::TypeOf<ILateUpdateSystem>(),
                                       vorn::rt::TypeOf<ILoadSystem>()};
    for (auto& slot : typeSystemsMap)
        for (int i = 0; i < 3; ++i) slot.value->queueLists[i] = slot.value->Map.Get(passes[i]);
}

EventSystem::EventSystem()
    : allEvents(vorn::MakeRef<EventTable>()), allInvokes(vorn::MakeRef<InvokeTable>()), typeSystems(vorn::MakeRef<TypeSystems>()) {}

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
            table->ResolveQueueLists();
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
    const SystemList* lastList = nullptr;

    while (n-- > 0) {
        std::int64_t id = queue.pop();
        Entity* entity = root->Get(id);
        if (entity == nullptr || entity->IsDisposed()) continue;
        if (table.Get() != typeSystems.Get()) {
            table = typeSystems;
            lastType = nullptr;
        }
        const std::type_info* type = &typeid(*entity);
        if (type != lastType) {
            OneTypeSystems* record = table->GetOneTypeSystems(entity->GetType());
            lastList = record ? record->queueLists[index] : nullptr;
            lastType = type;
        }
        if (lastList == nullptr) continue;
        queue.push(id);

        for (const SystemEntry& e : *lastList) {
            I* system = e.As<I>();
            try {
                system->Run(*entity);
            } catch (...) {
                Log::Error(std::current_exception());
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
