#pragma once
// Scene loading with a steady progress bar: LoadScene starts an asynchronous load of a build-list scene (by
// build index or name) and reports it through three static events. The progress shown climbs by at most 0.01
// per frame and never falls, so a load takes at least 100 progress events; the scene is activated only on the
// pass that shows 1.0. LoadEndEvent is raised when the engine reports a scene loaded that matches the latest
// request (by name when it was by name, else by build index).
//
//   LoadingManager::LoadProcessEvent.Add([&](float p) { bar->SetValue(p); });
//   LoadingManager::Instance()->LoadScene("Game");
//
// Requests are not queued: each one starts its own routine and replaces what the handler compares with.
// An out-of-range index, an empty or absent name and a name not in the build list raise nothing (the last
// logs an error); a load the engine fails ends the routine with a logged error and no LoadEndEvent. A load
// whose routine stops early (the manager destroyed, its object deactivated) is let go on: it activates without
// further events, and later loads are not held behind it.

#include <optional>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneManager.h"
#include "platform/rt/Event.h"
#include "services/SceneSingleton.h"

namespace VornGame::Core {

class LoadingManager : public SceneSingleton<LoadingManager> {
    VORN_CLASS(LoadingManager, SceneSingleton<LoadingManager>)
public:
    static vorn::Event<> LoadStartEvent;
    static vorn::Event<> LoadEndEvent;
    // The shown progress, 0..1.
    static vorn::Event<float> LoadProcessEvent;

    void LoadScene(int index);
    void LoadScene(const std::optional<std::string>& sceneName);
    void LoadScene(const char* sceneName) {
        LoadScene(sceneName ? std::optional<std::string>(sceneName) : std::nullopt);
    }

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    vorn::engine::Routine LoadSceneAsync();
    void OnSceneLoaded(vorn::engine::Scene& scene);

    bool _byName = false;
    std::optional<std::string> _sceneName;
    int _index = -1;
    // Removed when the manager is destroyed (and when it goes).
    vorn::Connection sceneLoaded_;
};

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::LoadingManager>;
