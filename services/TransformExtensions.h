#pragma once
// Get-or-add of components and breadth-first searches below an object (the object itself is never tested).

#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Ref.h"

namespace VornGame::Core {

class TransformExtensions {
public:
    TransformExtensions() = delete;

    // The object's T, added when it has none.
    template <class T>
    static vorn::Ref<T> TryGetComp(vorn::engine::Transform& transform) {
        vorn::Ref<vorn::engine::SceneObject> go = transform.GetSceneObject();
        if (auto found = go->GetComponent<T>()) return found;
        return go->AddComponent<T>();
    }

    // The first descendant, breadth-first in child order, whose object is named `name` exactly; none when no
    // descendant is.
    static vorn::Ref<vorn::engine::SceneObject> FindChildObject(vorn::engine::Transform& transform,
                                                                std::string_view name);
    // Every descendant breadth-first; none (not an empty list) for an object without children.
    static std::optional<std::vector<vorn::Ref<vorn::engine::Transform>>> FindAllChilds(
        vorn::engine::Transform& transform);
};

}  // namespace VornGame::Core
