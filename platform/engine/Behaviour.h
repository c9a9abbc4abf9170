#pragma once
// Behaviours: components with an enabled flag and the engine's callbacks.
// Every callback runs guarded: an exception is logged on the console and the
// frame goes on. Awake runs once, when the object is first active in the
// hierarchy; OnEnable each time the behaviour becomes enabled and active;
// Start once, before its first Update, at the start-up step of the frame after
// it woke; OnGui once a frame after LateUpdate; OnDisable and OnDestroy when it
// is disabled or destroyed.
// Behaviours are updated in the order of their creation.

#include <cstdint>
#include <type_traits>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace vorn::engine {

class Behaviour : public Component {
    VORN_CLASS(Behaviour, Component)
public:
    Behaviour();
    ~Behaviour() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;

    // Runs the routine's first step now. On an inactive object it logs an
    // error and the routine does not run.
    Routine StartRoutine(Routine routine);
    // Starts fn() and keeps fn alive while the routine runs (lambda captures).
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Routine> && std::is_invocable_r_v<Routine, F&>) Routine
        StartRoutine(F fn) {
        auto holder = std::make_shared<F>(std::move(fn));
        Routine r = (*holder)();
        r.KeepAlive(holder);
        return StartRoutine(std::move(r));
    }
    // Stops one routine of this behaviour (none or a foreign one is ignored).
    void StopRoutine(const Routine& routine);
    void StopAllRoutines();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    // The immediate-mode GUI pass, after the late update (Gui.h).
    virtual void OnGui() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    void DestroyNow() override;

private:
    friend struct EngineAccess;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    // Place in the engine's list of woken behaviours (none before it joins).
    std::uint32_t slot_ = UINT32_MAX;
};

}  // namespace vorn::engine
