#pragma once
// A behaviour singleton decided on the first access: a copy of the template named after T from the built-in
// resource index, else a new scene object with a T. Kept across scene changes; a destroyed instance is never
// re-created (Instance() stays none until another T wakes).
//
// An error while creating reaches the first caller and leaves nothing decided, so the next access tries
// again.

#include <optional>

#include "platform/engine/Behaviour.h"
#include "services/ResManager.h"
#include "services/SingletonBase.h"
#include "services/SingletonRef.h"

namespace VornGame::Core {

template <class T>
class EntitySingleton : public vorn::engine::Behaviour {
    VORN_CLASS(EntitySingleton, vorn::engine::Behaviour)
public:
    // From the second access on: one load and one test.
    static SingletonRef<T> Instance() {
        if (isInit.Get()) [[likely]]
            return SingletonRef<T>(inst.Get());
        return Create();
    }

protected:
    EntitySingleton() { (void)detail::DescribedBase<EntitySingleton>::described; }

    virtual void OnAwake() {}
    virtual void OnStart() {}

    void Awake() final {
        inst.Set(static_cast<T*>(this));
        vorn::engine::Object::DontDestroyOnLoad(this);
        OnAwake();
    }
    void Start() final { OnStart(); }

private:
    static SingletonRef<T> Create();

    static SingletonSlot<T> inst;
    static SingletonFlag isInit;
};

template <class T>
SingletonSlot<T> EntitySingleton<T>::inst;
template <class T>
SingletonFlag EntitySingleton<T>::isInit;

template <class T>
SingletonRef<T> EntitySingleton<T>::Create() {
    // Set before anything is created: an access from inside the creation gets what is recorded.
    isInit.Set(true);
    try {
        if (!inst.Live()) inst.Set(ResManager::Instance()->template CreateEntity<T>(std::nullopt, nullptr));
        if (!inst.Live()) inst.Set(detail::AddToNewObject<T>());
    } catch (...) {
        isInit.Set(false);
        throw;
    }
    return SingletonRef<T>(inst.Get());
}

}  // namespace VornGame::Core
