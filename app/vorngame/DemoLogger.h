#pragma once
// The demo scene's one component: logs its message when it starts, then the
// frame number each frame, and a line on quit.

#include <string>

#include "platform/engine/Behaviour.h"

namespace VornGame::Player {

class DemoLogger : public vorn::engine::Behaviour {
    VORN_CLASS(DemoLogger, vorn::engine::Behaviour)
public:
    std::string message = "hello";

protected:
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;
};

}  // namespace VornGame::Player
