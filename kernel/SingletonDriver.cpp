/*
 * Passes the engine's update, late update, pause and quit callbacks to World's static functions,
 * keeping no state itself.
 */
#include "kernel/SingletonDriver.h"

#include "kernel/World.h"

namespace VornGame {

VORN_TYPE(SingletonDriver);

void SingletonDriver::Update() { World::Update(); }
void SingletonDriver::LateUpdate() { World::LateUpdate(); }
void SingletonDriver::OnApplicationPause(bool pauseStatus) { World::Pause(pauseStatus); }
void SingletonDriver::OnApplicationQuit() { World::Close(); }

}  // namespace VornGame
