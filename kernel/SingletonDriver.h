#pragma once
// The behaviour on "[World]" through which the engine's frame enters the
// kernel: each engine callback is forwarded to World.

#include "platform/engine/Behaviour.h"

namespace VornGame {

class SingletonDriver : public vorn::engine::Behaviour {
    VORN_CLASS(SingletonDriver, vorn::engine::Behaviour)

private:
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool pauseStatus) override;
    void OnApplicationQuit() override;
};

}  // namespace VornGame
