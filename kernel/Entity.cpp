/*
 * Builds, moves and takes down the entity tree. An entity becomes live when Attach puts it under a
 * parent and SetDomain gives it the parent's domain, an instance id and a registration with Root
 * and EventSystem; saved entities listed in its serialisable sets enter with it. Dispose reverses
 * this, children before components, and a zero instance id marks the entity as not live. Systems
 * may run in between and change the tree, so methods hold references, walk copies or detached maps
 * and test the state again. Root, EventSystem and IdGenerator must be registered before the first
 * entry.
 */
#include "kernel/Entity.h"

#include <typeinfo>
#include <utility>

#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/ListComponent.h"
#include "kernel/Log.h"
#include "kernel/ObjectPool.h"
#include "kernel/Root.h"
#include "platform/rt/Exception.h"

namespace VornGame {

VORN_TYPE(ChildrenMap);
VORN_TYPE(ComponentsMap);
VORN_TYPE(EntitySet);

namespace {

// The pooled containers come from ObjectPool when it is registered; without
// it (before World adds it or after it closed) they are plain objects.
template <class T>
vorn::Ref<T> FetchPooled() {
    if (ObjectPool* pool = ObjectPool::Instance()) return pool->Fetch<T>();
    return vorn::AdoptRef(new T());
}

// Without a pool nothing happens here, and the object lives until its last reference goes.
void RecyclePooled(vorn::RefCounted* obj) {
    if (ObjectPool* pool = ObjectPool::Instance()) pool->Recycle(obj);
}

EventSystem& Events() {
    EventSystem* es = EventSystem::Instance();
    if (es == nullptr) throw vorn::NullReferenceException("EventSystem is not registered");
    return *es;
}

std::string DuplicateKey(const std::string& key) {
    return "An item with the same key has already been added. Key: " + key;
}

// Children or components of an entity, copied before code that may run
// systems walks them (a system may change the map it came from).
class EntitySnapshot {
public:
    // The list holds its own references, so an entity that a system takes out of the map during
    // the walk stays alive.
    explicit EntitySnapshot(const ChildrenMap& map) : list_(ListComponent<vorn::Ref<Entity>>::Create()) {
        list_->reserve(map.size());
        map.ForEach([this](std::int64_t, const vorn::Ref<Entity>& e) { list_->push_back(e); });
    }
    explicit EntitySnapshot(const ComponentsMap& map) : list_(ListComponent<vorn::Ref<Entity>>::Create()) {
        list_->reserve(map.size());
        for (const auto& slot : map) list_->push_back(slot.value);
    }
    ~EntitySnapshot() { list_->Dispose(); }
    auto begin() const { return list_->begin(); }
    auto end() const { return list_->end(); }

private:
    vorn::Ref<ListComponent<vorn::Ref<Entity>>> list_;
};

}  // namespace

// The serialisable sets of the entities that have any, by entity.
FlatMap<const Entity*, Entity::SerialSets*>& Entity::SetsTable() {
    // Never deleted, so entities destroyed during static teardown can still reach the table.
    static auto* table = new FlatMap<const Entity*, SerialSets*>();
    return *table;
}

Entity::~Entity() {
    // The flag is read straight from markers_: inside this destructor typeid and dynamic_cast see
    // a plain Entity, so a lookup would give the wrong type.
    if (markers_ & kHasSets) DropSets();
    // components_ is a plain integer that owns one count, so the count has to be released by hand.
    if (Entity* sole = SoleComponent())
        sole->ReleaseRef();
    else if (ComponentsMap* map = ComponentMap())
        map->ReleaseRef();
}

std::uint8_t Entity::LookUpMarkers() const {
    // One answer per dynamic type; type_info pointers are exact.
    static FlatMap<const std::type_info*, std::uint8_t> cache;
    const std::type_info* key = &typeid(*this);
    std::uint8_t m;
    if (const std::uint8_t* found = cache.Find(key)) {
        m = *found;
    } else {
        // A type with IDestroy and ISerializeToEntity ends as 0x80 | 1 | 8 = 0x89. A type with no
        // marker interface still gets kKnown, which stops later lookups.
        m = kKnown;
        if (dynamic_cast<const IDestroy*>(this)) m |= kDestroy;
        if (dynamic_cast<const IAddComponent*>(this)) m |= kAddComponent;
        if (dynamic_cast<const IGetComponent*>(this)) m |= kGetComponent;
        if (dynamic_cast<const ISerializeToEntity*>(this)) m |= kSerialize;
        cache.Insert(key, m);
    }
    // kHasSets belongs to this entity and not to its type, so it stays out of the cache and is
    // merged back here: 0x89 becomes 0xC9 when sets exist.
    markers_ = static_cast<std::uint8_t>((markers_ & kHasSets) | m);
    return markers_;
}

Entity::SerialSets* Entity::Sets() const {
    // The flag spares entities without sets a table lookup, so it has to change together with the
    // table entry.
    if (!(markers_ & kHasSets)) return nullptr;
    Entity::SerialSets* const* sets = SetsTable().Find(this);
    return sets ? *sets : nullptr;
}

Entity::SerialSets& Entity::MutableSets() {
    if (SerialSets* sets = Sets()) return *sets;
    auto* sets = new SerialSets();
    SetsTable().Insert(this, sets);
    markers_ |= kHasSets;
    return *sets;
}

void Entity::DropSets() noexcept {
    SerialSets* sets = nullptr;
    // The entry and the flag go before the delete: releasing the sets may destroy other entities,
    // whose destructors use the same table.
    SetsTable().Erase(this, &sets);
    markers_ &= static_cast<std::uint8_t>(~kHasSets);
    delete sets;
}

std::int64_t Entity::NextId() {
    IdGenerator* g = IdGenerator::Instance();
    if (g == nullptr) throw vorn::NullReferenceException("IdGenerator is not registered");
    return g->GenerateId();
}

std::string Entity::TypeName() const { return GetType()->Name(); }

std::string Entity::ViewName() const { return GetType()->Name(); }

ChildrenMap& Entity::Children() {
    if (!children_) children_ = FetchPooled<ChildrenMap>();
    return *children_;
}

ComponentsMap& Entity::Components() {
    if (ComponentsMap* map = ComponentMap()) return *map;
    vorn::Ref<ComponentsMap> map = FetchPooled<ComponentsMap>();
    // The inline component's count moves into the map; AdoptRef adds none.
    if (Entity* sole = SoleComponent()) map->Insert(sole->GetType(), vorn::AdoptRef(sole));
    // Detach leaves the map's count with components_. Bit 0 of an aligned pointer is zero, so
    // setting it marks the value as a map.
    components_ = reinterpret_cast<std::uintptr_t>(map.Detach()) | 1u;
    return *ComponentMap();
}

size_t Entity::ComponentCount() const noexcept {
    if (ComponentsMap* map = ComponentMap()) return map->size();
    return components_ != 0 ? 1 : 0;
}

Entity* Entity::FindComponent(const vorn::rt::Type* type) const {
    // Types are compared by identity: a component of a derived type is not found under its base.
    if (Entity* sole = SoleComponent()) return sole->GetType() == type ? sole : nullptr;
    if (ComponentsMap* map = ComponentMap()) {
        const vorn::Ref<Entity>* c = map->Find(type);
        return c ? c->Get() : nullptr;
    }
    return nullptr;
}

// Hands the stored count to one of the two references, or to neither when there are no components.
// The slot is zero afterwards, so Dispose can notice a component added while it works.
void Entity::TakeComponents(vorn::Ref<Entity>& sole, vorn::Ref<ComponentsMap>& map) noexcept {
    if (Entity* one = SoleComponent())
        sole = vorn::AdoptRef(one);
    else if (ComponentsMap* many = ComponentMap())
        map = vorn::AdoptRef(many);
    components_ = 0;
}

Entity* Entity::FindChild(std::int64_t id) const {
    if (!children_) return nullptr;
    const vorn::Ref<Entity>* c = children_->Find(id);
    return c ? c->Get() : nullptr;
}

vorn::Ref<vorn::RefCounted> Entity::FetchFromPool(const vorn::rt::Type* type) {
    ObjectPool* pool = ObjectPool::Instance();
    if (pool == nullptr) throw vorn::NullReferenceException("ObjectPool is not registered");
    // The result may be empty; the template Create then constructs the object itself.
    return pool->FetchQueued(type);
}

// IsCreated keeps SetDomain from running the deserialize systems on a fresh entity; one that
// arrives without the flag is treated as loaded. IsNew lets emptied serialisable sets return to
// the pool. The id is cleared because a pooled object still carries its old one.
void Entity::Prepare(bool isFromPool) noexcept {
    id_ = 0;
    Set(EntityStatus::IsFromPool, isFromPool);
    Set(EntityStatus::IsCreated, true);
    Set(EntityStatus::IsNew, true);
}

vorn::Ref<Entity> Entity::Create(const vorn::rt::Type* type, bool isFromPool) {
    if (type == nullptr) throw vorn::ArgumentNullException("type");
    vorn::Ref<vorn::RefCounted> o;
    if (isFromPool) {
        ObjectPool* pool = ObjectPool::Instance();
        if (pool == nullptr) throw vorn::NullReferenceException("ObjectPool is not registered");
        o = pool->Fetch(type);
    } else {
        o = type->Create();
    }
    auto* e = dynamic_cast<Entity*>(o.Get());
    if (e == nullptr) throw vorn::InvalidCastException(type->FullName() + " is not an Entity");
    vorn::Ref<Entity> entity(e);
    entity->Prepare(isFromPool);
    return entity;
}

// --- attachment ------------------------------------------------------------

void Entity::Attach(Entity* value, bool asComponent) {
    if (value == nullptr) throw vorn::Exception("cant set parent null: " + TypeName());
    if (value == this) throw vorn::Exception("cant set parent self: " + TypeName());
    if (value->domain_ == nullptr)
        throw vorn::Exception("cant set parent because parent domain is null: " + TypeName() + " " + value->TypeName());
    // A parent in the middle of its disposal still has its domain but would
    // drop the entity with its maps.
    if (value->IsDisposed())
        throw vorn::Exception("cant set parent because parent is disposed: " + TypeName() + " " + value->TypeName());
    // The repeated parent is logged and ignored, even when the call asks for the other role, child
    // or component.
    if (parent_ != nullptr && parent_ == value) {
        Log::Error("重复设置了Parent: " + TypeName() + " parent: " + parent_->TypeName());
        return;
    }
    // Refuse a clash in the new parent before leaving the old one.
    if (asComponent) {
        // A component is keyed by type and a child by id: moving child 7 under a parent that
        // already has a child 7 throws here while the old parent still holds it.
        if (value->FindComponent(GetType()) != nullptr)
            throw vorn::ArgumentException(DuplicateKey(GetType()->FullName()));
    } else {
        if (value->children_ && value->children_->Contains(id_))
            throw vorn::ArgumentException(DuplicateKey(std::to_string(id_)));
    }

    // The old parent may own the last reference, and removal would then destroy the entity in the
    // middle of the move.
    vorn::Ref<Entity> self(this);
    if (parent_ != nullptr) {
        // Reads the role held under the old parent, so it must run before SetIsComponent below.
        if (IsComponent())
            parent_->RemoveFromComponents(*this);
        else
            parent_->RemoveFromChildren(*this);
    }
    // Remembered now because SetDomain changes domain_; the handler needs to know whether this was
    // a first entry.
    const bool entering = domain_ == nullptr;
    parent_ = value;
    SetIsComponent(asComponent);
    if (asComponent)
        value->AddToComponents(*this);
    else
        value->AddToChildren(*this);
    try {
        // Runs after the entity is in the parent's maps, so systems started by the entry find it
        // there. If it throws once the entity has its domain, the entity stays attached.
        SetDomain(parent_->domain_);
    } catch (...) {
        // A refused entry changed nothing in the entity: it leaves the parent again.
        if (entering && domain_ == nullptr) {
            if (asComponent)
                value->RemoveFromComponents(*this);
            else
                value->RemoveFromChildren(*this);
            parent_ = nullptr;
            SetIsComponent(false);
        }
        throw;
    }
}

// Looks for clashes both with what is already attached and within the sets. The local maps serve
// as sets, since Insert returns false for a known key: of two listed components of one type, the
// second throws.
void Entity::CheckEntry() const {
    SerialSets* sets = Sets();
    if (sets == nullptr) return;
    if (EntitySet* db = sets->componentsDB.Get()) {
        FlatMap<const vorn::rt::Type*, bool> types;
        for (auto& slot : *db) {
            const vorn::rt::Type* type = slot.value->GetType();
            if (FindComponent(type) != nullptr || !types.Insert(type, true))
                throw vorn::ArgumentException(DuplicateKey(type->FullName()));
        }
    }
    if (EntitySet* db = sets->childrenDB.Get()) {
        FlatMap<std::int64_t, bool> ids;
        for (auto& slot : *db) {
            const std::int64_t id = slot.value->id_;
            if (FindChild(id) != nullptr || !ids.Insert(id, true))
                throw vorn::ArgumentException(DuplicateKey(std::to_string(id)));
        }
    }
    // What they list enters with them.
    for (EntitySet* db : {sets->componentsDB.Get(), sets->childrenDB.Get()})
        if (db != nullptr)
            for (auto& slot : *db)
                if (slot.value->domain_ == nullptr) slot.value->CheckEntry();
}

// Gives the entity and what hangs below it a domain. A first entry also assigns an instance id,
// registers the entity and attaches the saved entities; a later change replaces the domain pointer
// and keeps the id and the registration.
void Entity::SetDomain(Entity* value) {
    if (value == nullptr) throw vorn::Exception("domain cant set null: " + TypeName());
    // Also ends the descent at a branch that already has this domain.
    if (domain_ == value) return;
    if (domain_ == nullptr) {
        // The first entry is all or nothing: whatever can refuse it, for this entity and the saved ones that
        // enter with it, is checked before anything changes.
        IdGenerator* g = IdGenerator::Instance();
        if (g == nullptr) throw vorn::NullReferenceException("IdGenerator is not registered");
        if (Root::Instance() == nullptr) throw vorn::NullReferenceException("Root is not registered");
        Events();
        CheckEntry();
        domain_ = value;
        // Must precede registration, because Root is later asked to remove the entity by this id.
        instanceId_ = g->GenerateInstanceId();
        try {
            SetIsRegister(true);
        } catch (...) {
            // Undoes a registration that failed after Root took the entity; if it failed earlier,
            // the flag is still clear and this does nothing. It needs the instance id, which is
            // therefore reset afterwards.
            SetIsRegister(false);
            domain_ = nullptr;
            instanceId_ = 0;
            throw;
        }
        if (SerialSets* sets = Sets()) {
            // The copied reference keeps the set alive during the walk.
            if (vorn::Ref<EntitySet> db = sets->componentsDB) {
                for (auto& slot : *db) {
                    Entity& c = *slot.value;
                    c.SetIsComponent(true);
                    // StoreComponent is used instead of AddToComponents because the component is
                    // already listed in componentsDB. The same holds for the direct insert of
                    // children below.
                    StoreComponent(c);
                    c.parent_ = this;
                }
            }
            if (vorn::Ref<EntitySet> db = sets->childrenDB) {
                for (auto& slot : *db) {
                    Entity& c = *slot.value;
                    c.SetIsComponent(false);
                    Children().Insert(c.id_, slot.value);
                    c.parent_ = this;
                }
            }
        }
    } else {
        domain_ = value;
    }
    if (children_ && !children_->empty()) {
        // Entering runs systems, which may add or remove children, so the copy is walked and not
        // the map.
        EntitySnapshot list(*children_);
        for (const auto& c : list) c->SetDomain(domain_);
    }
    if (Entity* sole = SoleComponent()) {
        // Holds the component while its systems run, as they may remove it from the slot.
        vorn::Ref<Entity> c(sole);
        c->SetDomain(domain_);
    } else if (ComponentsMap* map = ComponentMap(); map && !map->empty()) {
        EntitySnapshot list(*map);
        for (const auto& c : list) c->SetDomain(domain_);
    }
    if (!IsCreated()) {
        // Set before the call so that a nested SetDomain does not deserialize twice. It comes
        // after the descent, so what hangs below the entity has entered by then.
        SetIsCreated(true);
        Events().Deserialize(*this);
    }
}

void Entity::SetIsRegister(bool value) {
    if (IsRegister() == value) return;
    if (value) {
        Root* root = Root::Instance();
        if (root == nullptr) throw vorn::NullReferenceException("Root is not registered");
        // Fetched before Root is touched, so a missing EventSystem leaves nothing to undo.
        EventSystem& events = Events();
        root->Add(*this);
        // Set before RegisterSystem so that, if that call throws, SetIsRegister(false) still
        // removes the entity from Root.
        Set(EntityStatus::IsRegister, true);
        events.RegisterSystem(*this);
    } else {
        Set(EntityStatus::IsRegister, false);
        // Needs the instance id, so callers clear it only afterwards. A missing Root is accepted
        // here, unlike when registering.
        if (Root* root = Root::Instance()) root->Remove(instanceId_);
    }
}

// --- maps --------------------------------------------------------------------

void Entity::AddToChildren(Entity& entity) {
    if (!Children().Insert(entity.id_, vorn::Ref<Entity>(&entity)))
        throw vorn::ArgumentException(DuplicateKey(std::to_string(entity.id_)));
    AddToChildrenDB(entity);
}

void Entity::RemoveFromChildren(Entity& entity) {
    if (!children_) return;
    // Takes over the map's reference so that the entity is still valid for the set removal at the
    // end.
    vorn::Ref<Entity> removed;
    children_->Erase(entity.id_, &removed);
    if (children_->empty()) {
        RecyclePooled(children_.Get());
        children_ = nullptr;
    }
    RemoveFromChildrenDB(entity);
}

// The first component goes inline with one count taken by hand. The second makes Components() move
// the first into a map, and both are then kept there.
void Entity::StoreComponent(Entity& component) {
    if (components_ == 0) {
        component.RetainRef();
        components_ = reinterpret_cast<std::uintptr_t>(&component);
        return;
    }
    if (!Components().Insert(component.GetType(), vorn::Ref<Entity>(&component)))
        throw vorn::ArgumentException(DuplicateKey(component.GetType()->FullName()));
}

void Entity::AddToComponents(Entity& component) {
    if (FindComponent(component.GetType()) != nullptr)
        throw vorn::ArgumentException(DuplicateKey(component.GetType()->FullName()));
    StoreComponent(component);
    AddToComponentsDB(component);
}

void Entity::RemoveFromComponents(Entity& component) {
    if (components_ == 0) return;
    if (Entity* sole = SoleComponent()) {
        // The match is by type, not by object.
        if (sole->GetType() != component.GetType()) return;
        components_ = 0;
        vorn::Ref<Entity> removed = vorn::AdoptRef(sole);
        RemoveFromComponentsDB(component);
        return;
    }
    ComponentsMap* map = ComponentMap();
    vorn::Ref<Entity> removed;
    map->Erase(component.GetType(), &removed);
    // A map that shrinks to one component stays a map; it is given up when it becomes empty.
    if (map->empty()) {
        components_ = 0;
        // Takes over the count that components_ held, so the map outlives the recycle call and the
        // reference is dropped at the end of the block.
        vorn::Ref<ComponentsMap> held = vorn::AdoptRef(map);
        RecyclePooled(map);
    }
    RemoveFromComponentsDB(component);
}

namespace {

void AddToSet(vorn::Ref<EntitySet>& set, Entity& entity) {
    if (!set) set = FetchPooled<EntitySet>();
    // The entity is keyed by address, and the set holds its own reference beside the one in the
    // children or components.
    set->Insert(&entity, vorn::Ref<Entity>(&entity));
}

// Removes the entity; an emptied set goes back to the pool when `recycle`.
void RemoveFromSet(vorn::Ref<EntitySet>& set, Entity& entity, bool recycle) {
    if (!set) return;
    vorn::Ref<Entity> removed;
    set->Erase(&entity, &removed);
    // When the owner is not new, the emptied set stays with it for reuse.
    if (set->empty() && recycle) {
        RecyclePooled(set.Get());
        set = nullptr;
    }
}

// Empties the set; it goes back to the pool when `recycle`.
void ClearSet(vorn::Ref<EntitySet>& set, bool recycle) {
    if (!set) return;
    set->clear();
    if (recycle) {
        RecyclePooled(set.Get());
        set = nullptr;
    }
}

}  // namespace

void Entity::AddToChildrenDB(Entity& entity) {
    // The marker tested is that of the attached entity, not of the owner.
    if (!(entity.Markers() & kSerialize)) return;
    AddToSet(MutableSets().childrenDB, entity);
}

void Entity::RemoveFromChildrenDB(Entity& entity) {
    if (!(entity.Markers() & kSerialize)) return;
    // Sets() is used rather than MutableSets(), so a removal never creates sets.
    if (SerialSets* sets = Sets()) RemoveFromSet(sets->childrenDB, entity, IsNew());
}

void Entity::AddToComponentsDB(Entity& component) {
    if (!(component.Markers() & kSerialize)) return;
    AddToSet(MutableSets().componentsDB, component);
}

void Entity::RemoveFromComponentsDB(Entity& component) {
    if (!(component.Markers() & kSerialize)) return;
    if (SerialSets* sets = Sets()) RemoveFromSet(sets->componentsDB, component, IsNew());
}

// --- public operations -------------------------------------------------------

vorn::Ref<Entity> Entity::AddChild(Entity& entity) {
    vorn::Ref<Entity> e(&entity);
    entity.SetParent(this);
    return e;
}

void Entity::CheckNoComponent(const vorn::rt::Type* type) const {
    if (FindComponent(type) != nullptr) throw vorn::Exception("entity already has component: " + type->FullName());
}

void Entity::AfterAddComponent(Entity& component) {
    // Here the owner's marker counts: the add-component systems run for owners that carry
    // IAddComponent.
    if (Markers() & kAddComponent) Events().AddComponent(*this, component);
}

vorn::Ref<Entity> Entity::AddComponent(const vorn::rt::Type* type, bool isFromPool) {
    if (type == nullptr) throw vorn::ArgumentNullException("type");
    CheckNoComponent(type);
    vorn::Ref<Entity> self(this);  // the component's awake system may dispose the owner
    vorn::Ref<Entity> component = Create(type, isFromPool);
    // A component shares its owner's id: under owner 42 it has id 42 too.
    component->id_ = id_;
    component->SetComponentParent(this);
    // Awake follows the attachment, so the systems see the parent and domain. The owner's
    // add-component systems come after it and meet an awakened component.
    Events().Awake(*component);
    AfterAddComponent(*component);
    return component;
}

vorn::Ref<Entity> Entity::AddComponent(Entity& component) {
    // Also throws when the entity already is this owner's component, since it finds itself by
    // type.
    CheckNoComponent(component.GetType());
    vorn::Ref<Entity> self(this);
    vorn::Ref<Entity> c(&component);
    component.SetComponentParent(this);
    AfterAddComponent(component);
    return c;
}

vorn::Ref<Entity> Entity::GetComponent(const vorn::rt::Type* type) {
    Entity* found = FindComponent(type);
    if (found == nullptr) return nullptr;
    vorn::Ref<Entity> component(found);
    // The reference above keeps the result valid even if these systems remove the component.
    if (Markers() & kGetComponent) Events().GetComponent(*this, *component);
    return component;
}

void Entity::RemoveChild(std::int64_t id) {
    if (!children_) return;
    vorn::Ref<Entity> self(this);  // the child's destroy systems may dispose this entity
    vorn::Ref<Entity> child;
    if (!children_->Erase(id, &child)) return;
    // The map is still held here even if the erase emptied it. Dispose reaches RemoveFromChildren,
    // which returns at once without a map and would leave the child in childrenDB.
    child->Dispose();
    // Dispose of a child of a live parent gives the emptied map back; a child
    // that was disposed already does not come here again.
    if (children_ && children_->empty()) {
        RecyclePooled(children_.Get());
        children_ = nullptr;
    }
}

void Entity::RemoveComponent(const vorn::rt::Type* type) {
    if (IsDisposed()) return;
    vorn::Ref<Entity> self(this);  // get-component and destroy systems may dispose the owner
    vorn::Ref<Entity> c = GetComponent(type);
    // The get-component systems have just run, so the owner's state is tested again.
    if (!c || IsDisposed()) return;
    // Detached first, so that the component's own Dispose, which calls back into the parent, no
    // longer finds it and stops.
    RemoveFromComponents(*c);
    c->Dispose();
}

void Entity::RemoveComponent(Entity& component) {
    if (IsDisposed() || components_ == 0) return;
    vorn::Ref<Entity> self(this);
    vorn::Ref<Entity> c = GetComponent(component.GetType());
    // Comparing instance ids protects another component of the same type that has taken the place.
    // When a component's Dispose calls this, both ids are 0, they match, and the Dispose below
    // returns at once.
    if (!c || IsDisposed() || c->InstanceId() != component.InstanceId()) return;
    RemoveFromComponents(*c);
    c->Dispose();
}

void Entity::Dispose() {
    // Zero also means never entered, so an entity without a domain is left as it is.
    if (instanceId_ == 0) return;
    // Systems run below may dispose the parent, which nothing else may hold.
    vorn::Ref<Entity> self(this);
    vorn::Ref<Entity> parent(parent_);

    // Must come before the id is cleared, because Root removes by that id.
    SetIsRegister(false);
    // From here on the entity counts as disposed: Attach refuses it as a parent, and the children
    // and components disposed below do not try to remove themselves from it.
    instanceId_ = 0;

    // The map is taken off the entity while it is walked; anything a destroy
    // system adds meanwhile lands in a new map and is disposed in the next round.
    while (children_) {
        vorn::Ref<ChildrenMap> map = std::move(children_);
        map->ForEach([](std::int64_t, const vorn::Ref<Entity>& child) { child->Dispose(); });
        map->clear();
        RecyclePooled(map.Get());
    }
    // The sets hold references of their own, so the children would otherwise be kept alive by
    // childrenDB.
    if (SerialSets* sets = Sets()) ClearSet(sets->childrenDB, IsNew());

    while (components_ != 0) {
        vorn::Ref<Entity> sole;
        vorn::Ref<ComponentsMap> map;
        // Emptying the slot first makes the loop run again if a destroy system adds a component.
        TakeComponents(sole, map);
        if (sole) {
            sole->Dispose();
        } else {
            for (auto& slot : *map) slot.value->Dispose();
            map->clear();
            RecyclePooled(map.Get());
        }
    }
    if (SerialSets* sets = Sets()) ClearSet(sets->componentsDB, IsNew());

    if (Markers() & kDestroy) {
        // The destroy systems still see parent and domain, but the children and components are
        // already gone.
        if (EventSystem* es = EventSystem::Instance()) es->Destroy(*this);
    }

    domain_ = nullptr;

    // A parent under disposal is skipped, as it releases its own maps.
    if (parent_ != nullptr && !parent_->IsDisposed()) {
        if (IsComponent())
            parent_->RemoveComponent(*this);
        else
            parent_->RemoveFromChildren(*this);
    }
    parent_ = nullptr;

    // The status flags are read up to this point, so they are cleared last; self keeps the object
    // alive for that write.
    if (IsFromPool()) RecyclePooled(this);
    status_ = 0;
}

}  // namespace VornGame
