#include "services/TransformExtensions.h"

#include <deque>

namespace VornGame::Core {

namespace {
void QueueChildren(const vorn::engine::Transform& t, std::deque<vorn::Ref<vorn::engine::Transform>>& queue) {
    for (int i = 0; i < t.ChildCount(); ++i) queue.push_back(t.GetChild(i));
}
}  // namespace

vorn::Ref<vorn::engine::SceneObject> TransformExtensions::FindChildObject(vorn::engine::Transform& transform,
                                                                          std::string_view name) {
    std::deque<vorn::Ref<vorn::engine::Transform>> queue;
    QueueChildren(transform, queue);
    while (!queue.empty()) {
        vorn::Ref<vorn::engine::Transform> t = std::move(queue.front());
        queue.pop_front();
        vorn::Ref<vorn::engine::SceneObject> go = t->GetSceneObject();
        if (go->Name() == name) return go;
        QueueChildren(*t, queue);
    }
    return {};
}

std::optional<std::vector<vorn::Ref<vorn::engine::Transform>>> TransformExtensions::FindAllChilds(
    vorn::engine::Transform& transform) {
    if (transform.ChildCount() == 0) return std::nullopt;
    std::vector<vorn::Ref<vorn::engine::Transform>> all;
    for (int i = 0; i < transform.ChildCount(); ++i) all.push_back(transform.GetChild(i));
    // The list is its own queue: each transform is appended when it is queued.
    for (std::size_t next = 0; next < all.size(); ++next) {
        vorn::Ref<vorn::engine::Transform> t = all[next];
        for (int i = 0; i < t->ChildCount(); ++i) all.push_back(t->GetChild(i));
    }
    return all;
}

}  // namespace VornGame::Core
