#pragma once
// A behaviour whose OnUpdate runs once when it is enabled and then on every tick of UpdateManager until it is
// disabled. A subclass that overrides OnEnable or OnDisable calls the base's, or the registration is lost.
// When the manager has been destroyed the immediate OnUpdate still runs, but no ticks follow.

#include "platform/engine/Behaviour.h"
#include "services/UpdateManager.h"

namespace VornGame::Core {

class UpdatableBehaviour : public vorn::engine::Behaviour {
    VORN_CLASS(UpdatableBehaviour, vorn::engine::Behaviour)
protected:
    // The per-second work.
    virtual void OnUpdate() = 0;
    void OnEnable() override;
    void OnDisable() override;

private:
    vorn::Action<> Tick() { return vorn::Action<>(this, &UpdatableBehaviour::OnUpdate); }
    vorn::Ref<UpdateManager> _manager;
};

}  // namespace VornGame::Core
