#pragma once
// The per-second tick: a scene singleton that runs its registered actions about once per second of game time,
// on its first frame and then whenever the game-time steps since the last tick add up to a second (the
// remainder is dropped, so ticks never catch up). While the time scale is 0 no tick comes after the first.
//
// One failing action is logged on the engine console and the others still run; the tick still ends (it is
// not repeated every frame). Actions added or removed during a tick change the next one. A tick allocates
// nothing.

#include <vector>

#include "platform/rt/Action.h"
#include "services/SceneSingleton.h"

namespace VornGame::Core {

class UpdateManager : public SceneSingleton<UpdateManager> {
    VORN_CLASS(UpdateManager, SceneSingleton<UpdateManager>)
public:
    UpdateManager();

    // Appends; an action added twice runs twice per tick.
    void AddEvent(vorn::Action<> action);
    // Removes the last registered action equal to `action` (same target and operation); nothing without one.
    void RemoveEvent(const vorn::Action<>& action);

protected:
    void Update() override;

private:
    // Starts holding one empty handler.
    std::vector<vorn::Action<>> _updateEvent;
    // The tick's copy of the list, kept to reuse its storage.
    std::vector<vorn::Action<>> running_;
    float _timer = 1;
};

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::UpdateManager>;
