#pragma once
// A plain object singleton: made with its default constructor on first access and kept for the life of the
// process (Engine::Reset lets it go, for tests).

#include <type_traits>

#include "platform/engine/Engine.h"
#include "platform/rt/Ref.h"

namespace VornGame::Core {

template <class T>
class SimpleSingleton {
public:
    // After the first access: one load and one test.
    static T* Instance() {
        if (inst) [[likely]]
            return inst;
        return Create();
    }

private:
    static T* Create() {
        static const vorn::engine::ResetHook reset([] { Destroy(); });
        inst = new T();
        return inst;
    }
    static void Destroy() {
        T* old = inst;
        inst = nullptr;
        if (!old) return;
        if constexpr (std::is_base_of_v<vorn::RefCounted, T>)
            old->ReleaseRef();  // made with its construction count
        else
            delete old;
    }

    static T* inst;
};

template <class T>
T* SimpleSingleton<T>::inst = nullptr;

}  // namespace VornGame::Core
