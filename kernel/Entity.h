#pragma once
// A node of the entity tree: children by Id, components by exact runtime
// type (one per type), a parent and a domain (the scene that holds it).
// Behaviour lives in systems (EventSystem), never in the entity.
//
// Every entity class names itself with VORN_CLASS so that GetType() is its
// exact type, and has one VORN_TYPE in its module.

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

#include "kernel/ChildrenMap.h"
#include "kernel/DisposeObject.h"
#include "kernel/EntityStatus.h"
#include "kernel/FlatMap.h"
#include "kernel/IAwake.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame {

class Entity;
class EttScene;
class EventSystem;
class Root;

// The pooled maps and sets an entity holds; they come from ObjectPool and go
// back to it when they become empty or the entity is disposed. A single
// component is held inline; the components map is made for the second.
class ComponentsMap : public vorn::RefCounted, public FlatMap<const vorn::rt::Type*, vorn::Ref<Entity>> {
    VORN_CLASS(ComponentsMap, vorn::RefCounted)
};
class EntitySet : public vorn::RefCounted, public FlatMap<Entity*, vorn::Ref<Entity>> {
    VORN_CLASS(EntitySet, vorn::RefCounted)
};

namespace detail {
// Defined in EventSystem.h: the awake dispatch with the caller's type arguments.
template <class... P>
void AwakeEntity(Entity& entity, P&... p);
}  // namespace detail

class Entity : public DisposeObject {
    VORN_CLASS(Entity, DisposeObject)
public:
    ~Entity() override;

    std::int64_t InstanceId() const noexcept { return instanceId_; }
    std::int64_t Id() const noexcept { return id_; }
    void SetId(std::int64_t id) noexcept { id_ = id; }
    bool IsDisposed() const noexcept { return instanceId_ == 0; }
    Entity* Parent() const noexcept { return parent_; }
    Entity* Domain() const noexcept { return domain_; }
    // Fetch an empty pooled map when none is held; the entity keeps it (an
    // inline component moves into the map).
    ChildrenMap& Children();
    ComponentsMap& Components();
    size_t ComponentCount() const noexcept;

    // --- children -------------------------------------------------------
    // The type arguments of the awake forms are the caller's: they pick the
    // awake systems filed under exactly those argument types.
    template <class T>
    requires std::derived_from<T, Entity> && std::derived_from<T, IAwake> vorn::Ref<T> AddChild(
        bool isFromPool = false) {
        return NewChild<T>(NextId(), isFromPool);
    }
    template <class T, class A>
    requires std::derived_from<T, Entity> && std::derived_from<T, IAwake1<A>> vorn::Ref<T> AddChild(
        std::type_identity_t<A> a, bool isFromPool = false) {
        return NewChild<T, A>(NextId(), isFromPool, a);
    }
    template <class T, class A, class B>
    requires std::derived_from<T, Entity> && std::derived_from<T, IAwake2<A, B>> vorn::Ref<T> AddChild(
        std::type_identity_t<A> a, std::type_identity_t<B> b, bool isFromPool = false) {
        return NewChild<T, A, B>(NextId(), isFromPool, a, b);
    }
    template <class T, class A, class B, class C>
    requires std::derived_from<T, Entity> && std::derived_from<T, IAwake3<A, B, C>> vorn::Ref<T> AddChild(
        std::type_identity_t<A> a, std::type_identity_t<B> b, std::type_identity_t<C> c, bool isFromPool = false) {
        return NewChild<T, A, B, C>(NextId(), isFromPool, a, b, c);
    }
    template <class T, class A, class B, class C, class D>
    requires std::derived_from<T, Entity> && std::derived_from<T, IAwake4<A, B, C, D>> vorn::Ref<T> AddChild(
        std::type_identity_t<A> a, std::type_identity_t<B> b, std::type_identity_t<C> c, std::type_identity_t<D> d,
        bool isFromPool = false) {
        return NewChild<T, A, B, C, D>(NextId(), isFromPool, a, b, c, d);
    }

    template <class T>
    requires std::derived_from<T, Entity> && std::derived_from<T, IAwake> vorn::Ref<T> AddChildWithId(
        std::int64_t id, bool isFromPool = false) {
        return NewChild<T>(id, isFromPool);
    }
    template <class T, class A>
    requires std::derived_from<T, Entity> && std::derived_from<T, IAwake1<A>> vorn::Ref<T> AddChildWithId(
        std::int64_t id, std::type_identity_t<A> a, bool isFromPool = false) {
        return NewChild<T, A>(id, isFromPool, a);
    }
    template <class T, class A, class B>
    requires std::derived_from<T, Entity> && std::derived_from<T, IAwake2<A, B>> vorn::Ref<T> AddChildWithId(
        std::int64_t id, std::type_identity_t<A> a, std::type_identity_t<B> b, bool isFromPool = false) {
        return NewChild<T, A, B>(id, isFromPool, a, b);
    }
    template <class T, class A, class B, class C>
    requires std::derived_from<T, Entity> && std::derived_from<T, IAwake3<A, B, C>> vorn::Ref<T> AddChildWithId(
        std::int64_t id, std::type_identity_t<A> a, std::type_identity_t<B> b, std::type_identity_t<C> c,
        bool isFromPool = false) {
        return NewChild<T, A, B, C>(id, isFromPool, a, b, c);
    }

    // Attaches an existing entity; no awake system runs.
    vorn::Ref<Entity> AddChild(Entity& entity);

    // --- components -----------------------------------------------------
    template <class K>
    requires std::derived_from<K, Entity> && std::derived_from<K, IAwake> vorn::Ref<K> AddComponent(
        bool isFromPool = false) {
        return NewComponent<K>(isFromPool);
    }
    template <class K, class P1>
    requires std::derived_from<K, Entity> && std::derived_from<K, IAwake1<P1>> vorn::Ref<K> AddComponent(
        std::type_identity_t<P1> p1, bool isFromPool = false) {
        return NewComponent<K, P1>(isFromPool, p1);
    }
    template <class K, class P1, class P2>
    requires std::derived_from<K, Entity> && std::derived_from<K, IAwake2<P1, P2>> vorn::Ref<K> AddComponent(
        std::type_identity_t<P1> p1, std::type_identity_t<P2> p2, bool isFromPool = false) {
        return NewComponent<K, P1, P2>(isFromPool, p1, p2);
    }
    template <class K, class P1, class P2, class P3>
    requires std::derived_from<K, Entity> && std::derived_from<K, IAwake3<P1, P2, P3>> vorn::Ref<K> AddComponent(
        std::type_identity_t<P1> p1, std::type_identity_t<P2> p2, std::type_identity_t<P3> p3,
        bool isFromPool = false) {
        return NewComponent<K, P1, P2, P3>(isFromPool, p1, p2, p3);
    }
    // By runtime type (a described entity type with a parameterless constructor).
    vorn::Ref<Entity> AddComponent(const vorn::rt::Type* type, bool isFromPool = false);
    // Attaches an existing entity as a component; no awake system runs.
    vorn::Ref<Entity> AddComponent(Entity& component);

    // --- lookup and removal ---------------------------------------------
    template <class K>
    vorn::Ref<K> GetChild(std::int64_t id) const {
        Entity* e = FindChild(id);
        return vorn::Ref<K>(e ? dynamic_cast<K*>(e) : nullptr);
    }
    template <class K>
    vorn::Ref<K> GetComponent() {
        vorn::Ref<Entity> c = GetComponent(vorn::rt::TypeOf<K>());
        return vorn::Ref<K>(static_cast<K*>(c.Get()));
    }
    vorn::Ref<Entity> GetComponent(const vorn::rt::Type* type);
    template <class T>
    T* GetParent() const {
        return parent_ ? dynamic_cast<T*>(parent_) : nullptr;
    }

    void RemoveChild(std::int64_t id);
    template <class K>
    void RemoveComponent() {
        if (IsDisposed() || components_ == 0) return;
        RemoveComponent(vorn::rt::TypeOf<K>());
    }
    void RemoveComponent(const vorn::rt::Type* type);
    void RemoveComponent(Entity& component);

    // Children first, then components, then the destroy systems; then the
    // entity leaves its parent. Disposing twice does nothing.
    void Dispose() override;

protected:
    Entity() = default;

    // The short name of the runtime type.
    virtual std::string ViewName() const;

    bool IsRegister() const noexcept { return Has(EntityStatus::IsRegister); }
    void SetIsRegister(bool value);
    bool IsCreated() const noexcept { return Has(EntityStatus::IsCreated); }
    void SetIsCreated(bool value) noexcept { Set(EntityStatus::IsCreated, value); }
    bool IsNew() const noexcept { return Has(EntityStatus::IsNew); }
    void SetIsNew(bool value) noexcept { Set(EntityStatus::IsNew, value); }
    void SetInstanceId(std::int64_t id) noexcept { instanceId_ = id; }

private:
    friend class EttScene;
    friend class EventSystem;
    friend struct EntityTestAccess;  // tests: lists what saved data would

    bool Has(EntityStatus f) const noexcept { return (status_ & static_cast<std::uint8_t>(f)) != 0; }
    void Set(EntityStatus f, bool v) noexcept {
        if (v)
            status_ |= static_cast<std::uint8_t>(f);
        else
            status_ &= static_cast<std::uint8_t>(~static_cast<std::uint8_t>(f));
    }
    bool IsFromPool() const noexcept { return Has(EntityStatus::IsFromPool); }
    bool IsComponent() const noexcept { return Has(EntityStatus::IsComponent); }
    void SetIsComponent(bool v) noexcept { Set(EntityStatus::IsComponent, v); }

    // Marker interfaces of the runtime type: known at compile time for the
    // entities the tree creates, looked up once per type for the others.
    enum : std::uint8_t {
        kDestroy = 1,
        kAddComponent = 2,
        kGetComponent = 4,
        kSerialize = 8,
        kHasSets = 0x40,  // serialisable sets in the side table (SerialSets)
        kKnown = 0x80,
    };
    std::uint8_t Markers() const { return (markers_ & kKnown) ? markers_ : LookUpMarkers(); }
    std::uint8_t LookUpMarkers() const;
    template <class T>
    static void SetMarkers(Entity& e) noexcept {
        e.markers_ = static_cast<std::uint8_t>((e.markers_ & kHasSets) | MarkersOf<T>());
    }
    template <class T>
    static constexpr std::uint8_t MarkersOf() {
        return kKnown | (std::is_base_of_v<IDestroy, T> ? kDestroy : 0) |
               (std::is_base_of_v<IAddComponent, T> ? kAddComponent : 0) |
               (std::is_base_of_v<IGetComponent, T> ? kGetComponent : 0) |
               (std::is_base_of_v<ISerializeToEntity, T> ? kSerialize : 0);
    }

    static std::int64_t NextId();
    std::string TypeName() const;
    Entity* FindChild(std::int64_t id) const;

    // The components: none (0), one held inline (an Entity*), or a map
    // (a ComponentsMap* with the low bit set); each holds one count.
    Entity* SoleComponent() const noexcept {
        return (components_ & 1u) ? nullptr : reinterpret_cast<Entity*>(components_);
    }
    ComponentsMap* ComponentMap() const noexcept {
        return (components_ & 1u) ? reinterpret_cast<ComponentsMap*>(components_ & ~std::uintptr_t{1}) : nullptr;
    }
    Entity* FindComponent(const vorn::rt::Type* type) const;
    // Takes every component off the entity (for disposal).
    void TakeComponents(vorn::Ref<Entity>& sole, vorn::Ref<ComponentsMap>& map) noexcept;

    // Serialisable sets, kept off the entity (most entities never have any).
    struct SerialSets {
        vorn::Ref<EntitySet> childrenDB;
        vorn::Ref<EntitySet> componentsDB;
    };
    static FlatMap<const Entity*, SerialSets*>& SetsTable();
    SerialSets* Sets() const;
    SerialSets& MutableSets();
    void DropSets() noexcept;

    template <class T>
    static vorn::Ref<T> Create(bool isFromPool);
    static vorn::Ref<Entity> Create(const vorn::rt::Type* type, bool isFromPool);
    static vorn::Ref<vorn::RefCounted> FetchFromPool(const vorn::rt::Type* type);
    void Prepare(bool isFromPool) noexcept;

    template <class T, class... A>
    vorn::Ref<T> NewChild(std::int64_t id, bool isFromPool, A&... a) {
        vorn::Ref<T> child = Create<T>(isFromPool);
        SetMarkers<T>(*child);
        child->id_ = id;
        child->SetParent(this);
        detail::AwakeEntity<A...>(*child, a...);
        return child;
    }
    template <class K, class... P>
    vorn::Ref<K> NewComponent(bool isFromPool, P&... p) {
        CheckNoComponent(vorn::rt::TypeOf<K>());
        vorn::Ref<Entity> self(this);  // the component's awake system may dispose the owner
        vorn::Ref<K> component = Create<K>(isFromPool);
        SetMarkers<K>(*component);
        component->id_ = id_;
        component->SetComponentParent(this);
        detail::AwakeEntity<P...>(*component, p...);
        AfterAddComponent(*component);
        return component;
    }
    void CheckNoComponent(const vorn::rt::Type* type) const;
    void AfterAddComponent(Entity& component);

    // The Parent and ComponentParent setters.
    void SetParent(Entity* value) { Attach(value, false); }
    void SetComponentParent(Entity* value) { Attach(value, true); }
    void Attach(Entity* value, bool asComponent);
    // A scene keeps itself as its domain whatever reaches it.
    virtual void SetDomain(Entity* value);
    // Throws what would refuse this entity's first entry: a clash among what its serialisable sets list, down
    // through the saved entities that enter with it.
    void CheckEntry() const;

    // Puts the component in the inline slot or the map; no duplicate check.
    void StoreComponent(Entity& component);
    void AddToChildren(Entity& entity);
    void RemoveFromChildren(Entity& entity);
    void AddToComponents(Entity& component);
    void RemoveFromComponents(Entity& component);
    void AddToChildrenDB(Entity& entity);
    void RemoveFromChildrenDB(Entity& entity);
    void AddToComponentsDB(Entity& component);
    void RemoveFromComponentsDB(Entity& component);

    // 64 bytes with the vtable and the count: the two bytes of flags sit in
    // the count's padding.
    std::uint8_t status_ = 0;
    mutable std::uint8_t markers_ = 0;
    std::int64_t instanceId_ = 0;
    Entity* parent_ = nullptr;
    std::int64_t id_ = 0;
    Entity* domain_ = nullptr;
    vorn::Ref<ChildrenMap> children_;
    std::uintptr_t components_ = 0;
};

template <class T>
vorn::Ref<T> Entity::Create(bool isFromPool) {
    vorn::Ref<T> e;
    if (isFromPool) {
        vorn::Ref<vorn::RefCounted> o = FetchFromPool(vorn::rt::TypeOf<T>());
        e = o.Get() ? vorn::Ref<T>(static_cast<T*>(o.Get())) : vorn::AdoptRef(new T());
    } else {
        e = vorn::AdoptRef(new T());
    }
    static_cast<Entity&>(*e).Prepare(isFromPool);
    return e;
}

}  // namespace VornGame

#include "kernel/EventSystem.h"
