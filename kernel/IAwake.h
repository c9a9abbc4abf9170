#pragma once
// Marker interfaces through which an entity type takes part in the kernel.
// The system bases require the marker that matches them. IAwake1..IAwake4
// name which awake arguments the type accepts.

namespace VornGame {

class IAwake {
public:
    virtual ~IAwake() = default;
};
template <class A>
class IAwake1 {
public:
    virtual ~IAwake1() = default;
};
template <class A, class B>
class IAwake2 {
public:
    virtual ~IAwake2() = default;
};
template <class A, class B, class C>
class IAwake3 {
public:
    virtual ~IAwake3() = default;
};
template <class A, class B, class C, class D>
class IAwake4 {
public:
    virtual ~IAwake4() = default;
};

// Destroy systems run when the entity is disposed.
class IDestroy {
public:
    virtual ~IDestroy() = default;
};
// The type may have systems in the update, late-update and load passes.
class IUpdate {
public:
    virtual ~IUpdate() = default;
};
class ILateUpdate {
public:
    virtual ~ILateUpdate() = default;
};
class ILoad {
public:
    virtual ~ILoad() = default;
};
// Deserialize systems run on its first attachment.
class IDeserialize {
public:
    virtual ~IDeserialize() = default;
};
// The owner's add-component systems run when a component is added to it.
class IAddComponent {
public:
    virtual ~IAddComponent() = default;
};
// The owner's get-component systems run when one of its components is fetched.
class IGetComponent {
public:
    virtual ~IGetComponent() = default;
};
// Its parent lists it in its serialisable sets.
class ISerializeToEntity {
public:
    virtual ~ISerializeToEntity() = default;
};

}  // namespace VornGame
