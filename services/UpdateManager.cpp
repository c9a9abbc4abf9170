#include "services/UpdateManager.h"

#include "platform/rt/Console.h"
#include "platform/rt/Time.h"

template class VornGame::Core::SceneSingleton<VornGame::Core::UpdateManager>;

namespace VornGame::Core {

VORN_TYPE(UpdateManager);

UpdateManager::UpdateManager() : _updateEvent(1) {}

void UpdateManager::AddEvent(vorn::Action<> action) { _updateEvent.push_back(std::move(action)); }

void UpdateManager::RemoveEvent(const vorn::Action<>& action) {
    for (auto it = _updateEvent.rbegin(); it != _updateEvent.rend(); ++it)
        if (*it == action) {
            _updateEvent.erase(std::next(it).base());
            return;
        }
}

void UpdateManager::Update() {
    const float step = vorn::engine::Time::DeltaTime();
    if (1 - _timer <= step)
        _timer = 1;
    else
        _timer += step;
    if (_timer < 1) return;
    running_.assign(_updateEvent.begin(), _updateEvent.end());
    for (const vorn::Action<>& action : running_) {
        try {
            action();
        } catch (...) {
            vorn::engine::Console::Exception(std::current_exception());
        }
    }
    running_.clear();
    _timer = 0;
}

}  // namespace VornGame::Core
