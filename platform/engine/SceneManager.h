#pragma once
// Scenes by name from the build list. Scene files live in
// <app-dir>/Scenes/<name>.scene.json: { "objects": [ <object description>, ... ] }
// (see ObjectDescription.h). Loading replaces the active scene: its objects are
// destroyed, except those that survive scene changes, then the new scene's
// objects are built, woken (Awake, OnEnable) and started in the next start-up step.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Event.h"
#include "platform/task/AsyncOperation.h"

namespace vorn::engine {

// A scene load in progress. Its progress reaches 0.9 once the scene is read;
// it stays there until scene activation is allowed, then the scene replaces
// the active one and the operation completes.
class SceneLoadOperation : public task::AsyncOperation {
public:
    SceneLoadOperation(std::string name, int buildIndex);
    ~SceneLoadOperation() override;

    bool AllowSceneActivation() const { return allowSceneActivation_; }
    void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
    const std::string& SceneName() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    // The loaded scene once done (none when the load failed).
    Ref<Scene> LoadedScene() const { return scene_; }

private:
    friend class SceneManager;
    std::string name_;
    int buildIndex_;
    bool allowSceneActivation_ = true;
    bool read_ = false;
    std::vector<Ref<SceneObject>> roots_;
    Ref<Scene> scene_;
};

class SceneManager {
public:
    // The build list: scene names in build-index order.
    static const std::vector<std::string>& BuildList();
    // Throws ArgumentException for a name that cannot be a scene file name.
    static void SetBuildList(std::vector<std::string> names);
    static int SceneCountInBuildSettings() { return static_cast<int>(BuildList().size()); }
    // -1 when the name is not in the build list.
    static int GetBuildIndex(std::string_view name);

    static Ref<Scene> GetActiveScene();
    // The loaded scenes (the active one and, once used, the survivors' scene).
    static std::vector<Ref<Scene>> GetLoadedScenes();

    // Loads at once; an unknown scene logs an error and gives none. A scene
    // file that cannot be read throws (IOException, FormatException).
    static Ref<Scene> LoadScene(std::string_view name);
    static Ref<Scene> LoadScene(int buildIndex);
    // Loads over the following frames (early-update step); an unknown scene
    // logs an error and gives none. Loads run one after another.
    static Ref<SceneLoadOperation> LoadSceneAsync(std::string_view name);
    static Ref<SceneLoadOperation> LoadSceneAsync(int buildIndex);

    // Raised after a scene was loaded and its objects woke.
    static Event<Scene&>& SceneLoaded();

    // Name of the scene that holds the survivors of scene changes.
    static constexpr const char* kSurvivorSceneName = "DontDestroyOnLoad";

    // Engine side: advances asynchronous loads (once per frame).
    static void AdvanceLoads();
    // Destroys every object of every loaded scene (quit).
    static void DestroyAllObjects();
    // Back to no scenes, no build list, no pending loads (tests).
    static void Reset();

private:
    static std::string ScenePath(const std::string& name);
    static std::vector<Ref<SceneObject>> ReadScene(const std::string& name);
    static Ref<Scene> Activate(const std::string& name, int buildIndex, std::vector<Ref<SceneObject>> roots);
};

}  // namespace vorn::engine
