#pragma once
// A behaviour that is a singleton of the scene: found among the loaded objects, or created on a new scene
// object named after T on first access; kept across scene changes.
//
// Hooks: created by Instance(): OnAwake (inside the add), OnCreate (before Instance returns), OnStart on the
// object's first frame. Placed in a scene: OnAwake, then OnStart; OnCreate never runs. Once any T has woken,
// Instance() never searches or creates again: after the destruction it is none until another T wakes.
//
//   class TimeManager : public SceneSingleton<TimeManager> {
//       VORN_CLASS(TimeManager, SceneSingleton<TimeManager>)
//   protected:
//       void OnStart() override;
//   };
//   // a framework class adds, after it:  extern template class SceneSingleton<TimeManager>;
//   // and in its .cpp:                    template class SceneSingleton<TimeManager>;

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"
#include "services/SingletonBase.h"
#include "services/SingletonRef.h"

namespace VornGame::Core {

template <class T>
class SceneSingleton : public vorn::engine::Behaviour {
    VORN_CLASS(SceneSingleton, vorn::engine::Behaviour)
public:
    // After the first access: one load and one test.
    static SingletonRef<T> Instance() {
        if (isCreated.Get() || inst.Live()) [[likely]]
            return SingletonRef<T>(inst.Get());
        return Create();
    }

    // Not called by the base.
    virtual void Init() {}

protected:
    SceneSingleton() { (void)detail::DescribedBase<SceneSingleton>::described; }

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void OnCreate() {}

    void Awake() final {
        inst.Set(static_cast<T*>(this));
        isCreated.Set(true);
        vorn::engine::Object::DontDestroyOnLoad(this);
        OnAwake();
    }
    void Start() final { OnStart(); }

private:
    static SingletonRef<T> Create();

    static SingletonSlot<T> inst;
    static SingletonFlag isCreated;
    // Set while Create runs: an access from inside it (a constructor of T, say) gets what is recorded.
    static bool creating;
};

template <class T>
SingletonSlot<T> SceneSingleton<T>::inst;
template <class T>
SingletonFlag SceneSingleton<T>::isCreated;
template <class T>
bool SceneSingleton<T>::creating = false;

template <class T>
SingletonRef<T> SceneSingleton<T>::Create() {
    if (creating) return SingletonRef<T>(inst.Get());
    CreationGuard guard(creating);
    inst.Set(vorn::engine::Object::FindObjectOfType<T>());
    if (inst.Live()) return SingletonRef<T>(inst.Get());
    vorn::Ref<T> created = detail::AddToNewObject<T>();
    inst.Set(created);
    static_cast<SceneSingleton*>(created.Get())->OnCreate();
    return SingletonRef<T>(inst.Get());
}

}  // namespace VornGame::Core
