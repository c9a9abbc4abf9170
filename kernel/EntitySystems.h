#pragma once
// The system interfaces and the system bases. A concrete system derives from
// one base for its entity type and has one VORN_TYPE in its module, e.g.
//
//   class PlayerUpdateSystem : public UpdateSystem<Player> {
//       VORN_CLASS(PlayerUpdateSystem, UpdateSystem<Player>)
//   protected:
//       void Update(Player& self) override { ... }
//   };
//   VORN_TYPE(PlayerUpdateSystem);   // in the module's .cpp
//
// The base's ObjectSystemAttribute reaches the concrete class through Base():
// each closed base (UpdateSystem<Player>) describes itself with that attribute
// the first time a concrete system's constructor is instantiated anywhere in
// the process (SystemBaseType below), and only when no module has described it
// yet, so the attribute is attached once even when several modules define
// systems for the same entity type.

#include <concepts>
#include <typeinfo>

#include "kernel/BaseAttribute.h"
#include "kernel/IAwake.h"
#include "kernel/ISystemType.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame {

class Entity;

// --- interfaces --------------------------------------------------------------

class IAwakeSystem : public ISystemType {
public:
    virtual void Run(Entity& o) = 0;
};
template <class A>
class IAwakeSystem1 : public ISystemType {
public:
    virtual void Run(Entity& o, A a) = 0;
};
template <class A, class B>
class IAwakeSystem2 : public ISystemType {
public:
    virtual void Run(Entity& o, A a, B b) = 0;
};
template <class A, class B, class C>
class IAwakeSystem3 : public ISystemType {
public:
    virtual void Run(Entity& o, A a, B b, C c) = 0;
};
template <class A, class B, class C, class D>
class IAwakeSystem4 : public ISystemType {
public:
    virtual void Run(Entity& o, A a, B b, C c, D d) = 0;
};
class IDestroySystem : public ISystemType {
public:
    virtual void Run(Entity& o) = 0;
};
class IUpdateSystem : public ISystemType {
public:
    virtual void Run(Entity& o) = 0;
};
class ILateUpdateSystem : public ISystemType {
public:
    virtual void Run(Entity& o) = 0;
};
class ILoadSystem : public ISystemType {
public:
    virtual void Run(Entity& o) = 0;
};
class IDeserializeSystem : public ISystemType {
public:
    virtual void Run(Entity& o) = 0;
};
// o is the owner, component the one just added.
class IAddComponentSystem : public ISystemType {
public:
    virtual void Run(Entity& o, Entity& component) = 0;
};
// o is the owner, component the one just found.
class IGetComponentSystem : public ISystemType {
public:
    virtual void Run(Entity& o, Entity& component) = 0;
};

namespace detail {

// Describes a closed system base once per process, with ObjectSystemAttribute.
template <class Base>
struct SystemBaseType {
    static bool DescribeOnce() {
        if (!vorn::rt::TypeOf<Base>()->IsRegistered())
            vorn::rt::Describe<Base>(vorn_rt_this_module()).template Attr<ObjectSystemAttribute>();
        return true;
    }
    static inline const bool described = DescribeOnce();
};

[[noreturn]] void ThrowNotEntityOf(const vorn::RefCounted& o, const vorn::rt::Type* expected);

template <class T, class E>
T& CastEntity(E& o) {
    // Dispatch is by exact type, so the cheap test (no call) nearly always answers.
    if (&typeid(o) == &typeid(T)) return static_cast<T&>(o);
    T* p = dynamic_cast<T*>(&o);
    if (p == nullptr) ThrowNotEntityOf(o, vorn::rt::TypeOf<T>());
    return *p;
}

// A pass's way to a system's own operation, for entities of exactly the
// system's entity type: the pass has matched that type already, so the call
// skips Run and its conversion test.
struct DirectCall {
    void (*call)(void* system, Entity& entity) = nullptr;
    void* system = nullptr;
    const std::type_info* entityType = nullptr;
};
// Offered by the bases of the three passes.
class IDirectPass {
public:
    virtual DirectCall Direct() = 0;

protected:
    ~IDirectPass() = default;
};

// What every base shares: the entity type, the interface it is filed under
// and its queue. The interface comes first, so a dispatch calls Run without
// an adjusting thunk.
template <class Self, class I, class T, InstanceQueueIndex Q>
class SystemBase : public I, public vorn::RefCounted {
public:
    const vorn::rt::Type* Type() const final { return vorn::rt::TypeOf<T>(); }
    const vorn::rt::Type* SystemType() const final { return vorn::rt::TypeOf<I>(); }
    InstanceQueueIndex GetInstanceQueueIndex() const final { return Q; }

protected:
    SystemBase() { (void)SystemBaseType<Self>::described; }
};

}  // namespace detail

// --- bases ---------------------------------------------------------------------

template <class T, class... A>
class AwakeSystem;

template <class T>
requires std::derived_from<T, IAwake>
class AwakeSystem<T> : public detail::SystemBase<AwakeSystem<T>, IAwakeSystem, T, InstanceQueueIndex::None> {
    VORN_CLASS(AwakeSystem, vorn::RefCounted)
public:
    void Run(Entity& o) final { Awake(detail::CastEntity<T>(o)); }

protected:
    virtual void Awake(T& self) = 0;
};

template <class T, class A>
requires std::derived_from<T, IAwake1<A>>
class AwakeSystem<T, A> : public detail::SystemBase<AwakeSystem<T, A>, IAwakeSystem1<A>, T, InstanceQueueIndex::None> {
    VORN_CLASS(AwakeSystem, vorn::RefCounted)
public:
    void Run(Entity& o, A a) final { Awake(detail::CastEntity<T>(o), a); }

protected:
    virtual void Awake(T& self, A a) = 0;
};

template <class T, class A, class B>
requires std::derived_from<T, IAwake2<A, B>>
class AwakeSystem<T, A, B>
    : public detail::SystemBase<AwakeSystem<T, A, B>, IAwakeSystem2<A, B>, T, InstanceQueueIndex::None> {
    VORN_CLASS(AwakeSystem, vorn::RefCounted)
public:
    void Run(Entity& o, A a, B b) final { Awake(detail::CastEntity<T>(o), a, b); }

protected:
    virtual void Awake(T& self, A a, B b) = 0;
};

template <class T, class A, class B, class C>
requires std::derived_from<T, IAwake3<A, B, C>>
class AwakeSystem<T, A, B, C>
    : public detail::SystemBase<AwakeSystem<T, A, B, C>, IAwakeSystem3<A, B, C>, T, InstanceQueueIndex::None> {
    VORN_CLASS(AwakeSystem, vorn::RefCounted)
public:
    void Run(Entity& o, A a, B b, C c) final { Awake(detail::CastEntity<T>(o), a, b, c); }

protected:
    virtual void Awake(T& self, A a, B b, C c) = 0;
};

template <class T, class A, class B, class C, class D>
requires std::derived_from<T, IAwake4<A, B, C, D>>
class AwakeSystem<T, A, B, C, D>
    : public detail::SystemBase<AwakeSystem<T, A, B, C, D>, IAwakeSystem4<A, B, C, D>, T, InstanceQueueIndex::None> {
    VORN_CLASS(AwakeSystem, vorn::RefCounted)
public:
    void Run(Entity& o, A a, B b, C c, D d) final { Awake(detail::CastEntity<T>(o), a, b, c, d); }

protected:
    virtual void Awake(T& self, A a, B b, C c, D d) = 0;
};

template <class T>
requires std::derived_from<T, IDestroy>
class DestroySystem : public detail::SystemBase<DestroySystem<T>, IDestroySystem, T, InstanceQueueIndex::None> {
    VORN_CLASS(DestroySystem, vorn::RefCounted)
public:
    void Run(Entity& o) final { Destroy(detail::CastEntity<T>(o)); }

protected:
    virtual void Destroy(T& self) = 0;
};

template <class T>
requires std::derived_from<T, IUpdate>
class UpdateSystem : public detail::SystemBase<UpdateSystem<T>, IUpdateSystem, T, InstanceQueueIndex::Update>,
                     public detail::IDirectPass {
    VORN_CLASS(UpdateSystem, vorn::RefCounted)
public:
    void Run(Entity& o) final { Update(detail::CastEntity<T>(o)); }
    detail::DirectCall Direct() final { return {&CallUpdate, static_cast<UpdateSystem*>(this), &typeid(T)}; }

protected:
    virtual void Update(T& self) = 0;

private:
    static void CallUpdate(void* system, Entity& o) { static_cast<UpdateSystem*>(system)->Update(static_cast<T&>(o)); }
};

template <class T>
requires std::derived_from<T, ILateUpdate>
class LateUpdateSystem
    : public detail::SystemBase<LateUpdateSystem<T>, ILateUpdateSystem, T, InstanceQueueIndex::LateUpdate>,
      public detail::IDirectPass {
    VORN_CLASS(LateUpdateSystem, vorn::RefCounted)
public:
    void Run(Entity& o) final { LateUpdate(detail::CastEntity<T>(o)); }
    detail::DirectCall Direct() final { return {&CallLateUpdate, static_cast<LateUpdateSystem*>(this), &typeid(T)}; }

protected:
    virtual void LateUpdate(T& self) = 0;

private:
    static void CallLateUpdate(void* system, Entity& o) {
        static_cast<LateUpdateSystem*>(system)->LateUpdate(static_cast<T&>(o));
    }
};

template <class T>
requires std::derived_from<T, ILoad>
class LoadSystem : public detail::SystemBase<LoadSystem<T>, ILoadSystem, T, InstanceQueueIndex::Load>,
                   public detail::IDirectPass {
    VORN_CLASS(LoadSystem, vorn::RefCounted)
public:
    void Run(Entity& o) final { Load(detail::CastEntity<T>(o)); }
    detail::DirectCall Direct() final { return {&CallLoad, static_cast<LoadSystem*>(this), &typeid(T)}; }

protected:
    virtual void Load(T& self) = 0;

private:
    static void CallLoad(void* system, Entity& o) { static_cast<LoadSystem*>(system)->Load(static_cast<T&>(o)); }
};

template <class T>
requires std::derived_from<T, IDeserialize>
class DeserializeSystem
    : public detail::SystemBase<DeserializeSystem<T>, IDeserializeSystem, T, InstanceQueueIndex::None> {
    VORN_CLASS(DeserializeSystem, vorn::RefCounted)
public:
    void Run(Entity& o) final { Deserialize(detail::CastEntity<T>(o)); }

protected:
    virtual void Deserialize(T& self) = 0;
};

template <class T>
requires std::derived_from<T, IAddComponent>
class AddComponentSystem
    : public detail::SystemBase<AddComponentSystem<T>, IAddComponentSystem, T, InstanceQueueIndex::None> {
    VORN_CLASS(AddComponentSystem, vorn::RefCounted)
public:
    void Run(Entity& o, Entity& component) final { AddComponent(detail::CastEntity<T>(o), component); }

protected:
    virtual void AddComponent(T& self, Entity& component) = 0;
};

template <class T>
requires std::derived_from<T, IGetComponent>
class GetComponentSystem
    : public detail::SystemBase<GetComponentSystem<T>, IGetComponentSystem, T, InstanceQueueIndex::None> {
    VORN_CLASS(GetComponentSystem, vorn::RefCounted)
public:
    void Run(Entity& o, Entity& component) final { GetComponent(detail::CastEntity<T>(o), component); }

protected:
    virtual void GetComponent(T& self, Entity& component) = 0;
};

}  // namespace VornGame
