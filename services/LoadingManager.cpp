/*
 * Runs a scene load as a routine that holds activation back until a counter, raised by at most one
 * per frame, reaches 100. LoadScene checks a request, stores it in the fields and starts the
 * routine, which raises the start and progress events. The end event takes another path: the
 * handler connected in OnStart compares a loaded scene with the stored request.
 */
#include "services/LoadingManager.h"

#include "platform/engine/Engine.h"
#include "platform/rt/Console.h"

template class VornGame::Core::SceneSingleton<VornGame::Core::LoadingManager>;

namespace VornGame::Core {

VORN_TYPE(LoadingManager);

vorn::Event<> LoadingManager::LoadStartEvent;
vorn::Event<> LoadingManager::LoadEndEvent;
vorn::Event<float> LoadingManager::LoadProcessEvent;

namespace {

using vorn::engine::SceneManager;

// The events are static and outlive a manager, so their handlers have to be dropped separately
// from OnDestroy.
const vorn::engine::ResetHook resetLoadingEvents([] {
    LoadingManager::LoadStartEvent.Clear();
    LoadingManager::LoadEndEvent.Clear();
    LoadingManager::LoadProcessEvent.Clear();
});

}  // namespace

void LoadingManager::OnStart() {
    sceneLoaded_ = SceneManager::SceneLoaded().Connect([this](vorn::engine::Scene& scene) { OnSceneLoaded(scene); });
}

void LoadingManager::OnDestroy() { sceneLoaded_.Disconnect(); }

void LoadingManager::LoadScene(int index) {
    if (index < 0 || index >= SceneManager::SceneCountInBuildSettings()) return;
    _byName = false;
    _index = index;
    StartRoutine(LoadSceneAsync());
}

void LoadingManager::LoadScene(const std::optional<std::string>& sceneName) {
    if (!sceneName || sceneName->empty()) return;
    // Checked before the fields change, so a refused name leaves the handler comparing with the
    // previous request.
    if (SceneManager::GetBuildIndex(*sceneName) < 0) {
        vorn::engine::Console::Error("LoadingManager: the scene '" + *sceneName + "' is not in the build list");
        return;
    }
    _byName = true;
    _sceneName = sceneName;
    StartRoutine(LoadSceneAsync());
}

vorn::engine::Routine LoadingManager::LoadSceneAsync() {
    LoadStartEvent.Raise();
    vorn::Ref<vorn::engine::SceneLoadOperation> operation =
        _byName ? SceneManager::LoadSceneAsync(*_sceneName) : SceneManager::LoadSceneAsync(_index);
    if (!operation) {
        vorn::engine::Console::Error("LoadingManager: the scene load could not start");
        co_return;
    }
    // Taken from the operation because a newer request may overwrite _sceneName while this routine
    // is suspended.
    const std::string name = operation->SceneName();
    operation->SetAllowSceneActivation(false);
    // Loads run one after another and cannot be abandoned: a routine that stops before it let its load activate
    // (the manager destroyed or its object deactivated) lets it go on, or every later load would wait behind it.
    struct ReleaseOnStop {
        vorn::Ref<vorn::engine::SceneLoadOperation> operation;
        ~ReleaseOnStop() {
            if (!operation->IsDone()) operation->SetAllowSceneActivation(true);
        }
    } release{operation};
    int nowProcess = 0;
    while (!operation->AllowSceneActivation()) {
        // A load that ended without a scene never reaches 100: stop instead of reporting it forever.
        if (operation->IsDone() && !operation->LoadedScene()) {
            vorn::engine::Console::Error("LoadingManager: the scene '" + name + "' failed to load");
            co_return;
        }
        // A progress of 0.5 gives a target of 50. From 0.9 up the target is 100, so the bar can
        // fill without the operation reporting 1.
        const int target = operation->Progress() >= 0.9f ? 100 : static_cast<int>(operation->Progress() * 100);
        // Counting in whole steps lands on exactly 100, which the test below relies on; adding
        // 0.01 as a float could miss it.
        if (nowProcess < target) ++nowProcess;
        LoadProcessEvent.Raise(static_cast<float>(nowProcess) / 100.0f);
        if (nowProcess == 100) {
            operation->SetAllowSceneActivation(true);
            co_await operation;
            if (!operation->LoadedScene()) {
                vorn::engine::Console::Error("LoadingManager: the scene '" + name + "' failed to load");
                co_return;
            }
            // Activation is allowed by now, so the loop condition ends the routine after this
            // frame.
            co_await vorn::engine::NextFrame{};
        } else {
            co_await vorn::engine::NextFrame{};
        }
    }
}

void LoadingManager::OnSceneLoaded(vorn::engine::Scene& scene) {
    if (_byName) {
        if (_sceneName && scene.Name() == *_sceneName) LoadEndEvent.Raise();
    } else if (scene.BuildIndex() == _index) {
        LoadEndEvent.Raise();
    }
}

}  // namespace VornGame::Core
