#pragma once
// What the engine-object singleton bases share.

#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame::Core::detail {

// Describes a closed singleton base once per process, in the first library that instantiates it, so that
// its subclasses' type chain reaches the engine's classes (AddComponent by type, FindObjectsOfType).
template <class B>
struct DescribedBase {
    static bool DescribeOnce() {
        if (!vorn::rt::TypeOf<B>()->IsRegistered()) vorn::rt::Describe<B>(vorn_rt_this_module());
        return true;
    }
    static inline const bool described = DescribeOnce();
};

// A new scene object named after T with a T added (it wakes inside the add). When the component cannot be
// made, the object goes again and the error reaches the caller.
template <class T>
vorn::Ref<T> AddToNewObject() {
    auto object = vorn::MakeRef<vorn::engine::SceneObject>(vorn::rt::TypeOf<T>()->Name());
    try {
        return object->template AddComponent<T>();
    } catch (...) {
        vorn::engine::Object::DestroyImmediate(object);
        throw;
    }
}

}  // namespace VornGame::Core::detail
