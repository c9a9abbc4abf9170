/*
 * Links scene objects into the hierarchy and wakes them, in two separate steps, so that a tree has
 * its parent and scene set before callbacks can run.
 */
#include "platform/engine/Scene.h"

#include "platform/engine/EngineInternal.h"

namespace vorn::engine {

Scene::Scene(std::string name, int buildIndex, std::string path)
    : name_(std::move(name)), buildIndex_(buildIndex), path_(std::move(path)) {}
Scene::~Scene() = default;

Scene::RootList& EngineAccess::Roots(Scene& scene) { return scene.roots_; }

void EngineAccess::Attach(SceneObject& root, Scene* scene, Transform* parent) {
    if (parent) {
        root.transform_->parent_ = parent;
        parent->children_.push_back(Ref<Transform>(root.transform_));
        // With a parent the scene argument is ignored and the subtree takes the parent's scene.
        scene = parent->OwnerObject() ? SceneOf(*parent->OwnerObject()) : nullptr;
    } else if (scene) {
        scene->roots_.push_back(Ref<SceneObject>(&root));
    }
    SetSceneOfSubtree(root, scene);
}

void EngineAccess::Awaken(SceneObject& root) {
    // Callbacks may drop other references.
    Ref<SceneObject> hold(&root);
    struct Local {
        static void Undormant(SceneObject& o) {
            o.dormant_ = false;
            for (auto& t : o.transform_->children_)
                if (t->OwnerObject()) Undormant(*t->OwnerObject());
        }
    };
    // The whole subtree is cleared first, as ActiveInHierarchy is false for a dormant object.
    Local::Undormant(root);
    if (root.ActiveInHierarchy()) Wake(root);
}

void EngineAccess::Place(SceneObject& root, Scene* scene, Transform* parent) {
    Attach(root, scene, parent);
    Awaken(root);
}

}  // namespace vorn::engine
