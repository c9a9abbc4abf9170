#pragma once
// A behaviour whose last woken instance is the singleton; nothing is searched or created, and the object is
// unloaded with its scene. After that object is destroyed Instance() is none until another one wakes.

#include "platform/engine/Behaviour.h"
#include "services/SingletonBase.h"
#include "services/SingletonRef.h"

namespace VornGame::Core {

template <class T>
class BehaviourSimpleSingleton : public vorn::engine::Behaviour {
    VORN_CLASS(BehaviourSimpleSingleton, vorn::engine::Behaviour)
public:
    static SingletonRef<T> Instance() { return SingletonRef<T>(inst.Get()); }
    // Anyone may replace the record (none clears it).
    static void SetInstance(T* value) {
        if (value)
            inst.Set(value);
        else
            inst.Clear();
    }

protected:
    BehaviourSimpleSingleton() { (void)detail::DescribedBase<BehaviourSimpleSingleton>::described; }

    virtual void OnAwake() {}
    virtual void OnStart() {}

    void Awake() final {
        SetInstance(static_cast<T*>(this));
        OnAwake();
    }
    void Start() final { OnStart(); }

private:
    static SingletonSlot<T> inst;
};

template <class T>
SingletonSlot<T> BehaviourSimpleSingleton<T>::inst;

}  // namespace VornGame::Core
