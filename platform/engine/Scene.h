#pragma once
// A scene: a named set of root scene objects, built from a scene file.

#include <string>
#include <vector>

#include "platform/engine/HierarchyList.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Ref.h"

namespace vorn::engine {

class Scene : public RefCounted {
public:
    // Root objects in order: copies placed and destroyed in creation order leave from the front.
    using RootList = HierarchyList<SceneObject>;

    Scene(std::string name, int buildIndex, std::string path = {});
    ~Scene() override;

    const std::string& Name() const { return name_; }
    // Index in the build list, -1 for scenes outside it.
    int BuildIndex() const { return buildIndex_; }
    // The scene file, empty for scenes made at run time.
    const std::string& Path() const { return path_; }
    bool IsLoaded() const { return loaded_; }
    int RootCount() const { return static_cast<int>(roots_.size()); }
    std::vector<Ref<SceneObject>> GetRootSceneObjects() const { return {roots_.begin(), roots_.end()}; }

private:
    friend struct EngineAccess;
    friend class SceneManager;
    std::string name_;
    int buildIndex_;
    std::string path_;
    bool loaded_ = true;
    RootList roots_;
};

}  // namespace vorn::engine
