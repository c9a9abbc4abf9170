/*
 * Indexes entities by instance id and controls when a removed one is let go. Outside a pass,
 * Remove drops the map's reference on return; during a pass it parks the reference in
 * removedDuringPass_, which the outermost PassScope empties. Awake creates the scene that Dispose
 * later disposes, and ToString summarises the map for diagnosis.
 */
#include "kernel/Root.h"

#include <algorithm>
#include <vector>

#include "kernel/FlatMap.h"

#include "kernel/EntitySceneFactory.h"
#include "kernel/EttScene.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"

template class VornGame::Singleton<VornGame::Root>;

namespace VornGame {

VORN_TYPE(Root);

// Defined here because the header only forward-declares EttScene, while releasing scene_ needs the
// complete type.
Root::~Root() = default;

void Root::Add(Entity& entity) {
    if (!allEntities.Insert(entity.InstanceId(), vorn::Ref<Entity>(&entity)))
        throw vorn::ArgumentException("An item with the same key has already been added. Key: " +
                                      std::to_string(entity.InstanceId()));
}

void Root::Remove(std::int64_t instanceId) {
    // The entity may hold its last reference in this map; release it after
    // the map is consistent again.
    vorn::Ref<Entity> removed;
    if (!allEntities.Erase(instanceId, &removed)) return;
    if (passDepth_ > 0) removedDuringPass_.push_back(std::move(removed));
}

Root::PassScope::~PassScope() {
    // Passes nest: with two scopes open, the inner one lowers the depth from 2 to 1 and returns,
    // leaving the parked entities to the outer one.
    if (--root_.passDepth_ > 0 || root_.removedDuringPass_.empty()) return;
    // The references move to a local first, so an entity destructor that calls back into Root does
    // not touch the vector being destroyed. They are released at the closing brace.
    std::vector<vorn::Ref<Entity>> removed = std::move(root_.removedDuringPass_);
    root_.removedDuringPass_.clear();
}

void Root::Awake() { scene_ = EntitySceneFactory::CreateScene(0, SceneType::Process, "Process", nullptr); }

void Root::Dispose() {
    if (scene_) scene_->Dispose();
}

std::string Root::ToString() const {
    std::vector<const vorn::rt::Type*> noParent, noDomain, order;
    FlatMap<const vorn::rt::Type*, int> counts;
    auto addOnce = [](std::vector<const vorn::rt::Type*>& v, const vorn::rt::Type* t) {
        if (std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
    };
    allEntities.ForEach([&](std::int64_t, const vorn::Ref<Entity>& entity) {
        const Entity& e = *entity;
        const vorn::rt::Type* t = e.GetType();
        if (e.Parent() == nullptr) addOnce(noParent, t);
        if (e.Domain() == nullptr) addOnce(noDomain, t);
        if (int* c = counts.Find(t)) {
            ++*c;
        } else {
            counts.Insert(t, 1);
            order.push_back(t);
        }
    });
    std::string s = "not set parent type: \n";
    for (auto* t : noParent) s += "\t" + t->Name() + "\n";
    s += "not set domain type: \n";
    for (auto* t : noDomain) s += "\t" + t->Name() + "\n";
    s += "Entity Count: \n";
    // Highest count first; the stable sort keeps types with equal counts in the order the map walk
    // first met them.
    std::stable_sort(order.begin(), order.end(), [&](const vorn::rt::Type* a, const vorn::rt::Type* b) {
        return *counts.Find(a) > *counts.Find(b);
    });
    for (auto* t : order) {
        int c = *counts.Find(t);
        // Types with a single entity are left out: counts of 1, 3 and 5 print only the 5 and the
        // 3.
        if (c == 1) continue;
        s += vorn::Format("\t{0}: {1}", t->Name(), c) + "\n";
    }
    return s;
}

}  // namespace VornGame
