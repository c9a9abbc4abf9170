#include "services/UpdatableBehaviour.h"

namespace VornGame::Core {

VORN_TYPE(UpdatableBehaviour);

void UpdatableBehaviour::OnEnable() {
    if (!_manager) _manager = UpdateManager::Instance();
    if (_manager) _manager->AddEvent(Tick());
    OnUpdate();
}

void UpdatableBehaviour::OnDisable() {
    if (_manager) _manager->RemoveEvent(Tick());
}

}  // namespace VornGame::Core
