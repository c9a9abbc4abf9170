#pragma once
// Marker interfaces through which an entity type takes part in the kernel.
// The system bases require the marker that matches them. IAwake1..IAwake4
// name which awake arguments the type accepts. They are empty and not
// polymorphic, so they add nothing to an entity's size; the kernel tests
// them with std::is_base_of or dynamic_cast from the entity.

namespace VornGame {

class IAwake {};
template <class A>
class IAwake1 {};
template <class A, class B>
class IAwake2 {};
template <class A, class B, class C>
class IAwake3 {};
template <class A, class B, class C, class D>
class IAwake4 {};

// Destroy systems run when the entity is disposed.
class IDestroy {};
// The type may have systems in the update, late-update and load passes.
class IUpdate {};
class ILateUpdate {};
class ILoad {};
// Deserialize systems run on its first attachment.
class IDeserialize {};
// The owner's add-component systems run when a component is added to it.
class IAddComponent {};
// The owner's get-component systems run when one of its components is fetched.
class IGetComponent {};
// Its parent lists it in its serialisable sets.
class ISerializeToEntity {};

}  // namespace VornGame
