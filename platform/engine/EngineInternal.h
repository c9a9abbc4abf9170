#pragma once
// Engine internals shared by the engine's own sources; not for other code.

#include <array>
#include <cstdint>
#include <exception>
#include <iterator>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Console.h"

namespace vorn::engine {

class Scene;

// Runs an engine callback; an exception is logged and swallowed.
template <class F>
void Guarded(F&& fn) noexcept {
    try {
        fn();
    } catch (...) {
        Console::Exception(std::current_exception());
    }
}

// A copy of a short list of references taken before callbacks that may change the list: held inline up to N,
// so walking an object's components or a few children allocates nothing.
template <class T, std::size_t N = 8>
class RefSnapshot {
public:
    template <class It>
    RefSnapshot(It first, It last) : size_(static_cast<std::size_t>(std::distance(first, last))) {
        if (size_ <= N)
            std::copy(first, last, inline_.begin());
        else
            heap_.assign(first, last);
    }
    RefSnapshot(RefSnapshot&&) noexcept = default;
    RefSnapshot(const RefSnapshot&) = delete;
    RefSnapshot& operator=(const RefSnapshot&) = delete;
    Ref<T>* begin() { return size_ <= N ? inline_.data() : heap_.data(); }
    Ref<T>* end() { return begin() + size_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::array<Ref<T>, N> inline_;
    std::vector<Ref<T>> heap_;
};

struct EngineAccess {
    // Lifecycle of a subtree whose activity in the hierarchy just changed.
    static void Wake(SceneObject& obj);
    static void Sleep(SceneObject& obj);
    // One behaviour on an object that is active in the hierarchy.
    static void WakeBehaviour(Behaviour& b);
    static void EnableBehaviour(Behaviour& b);
    static void DisableBehaviour(Behaviour& b);

    // Each call holds the behaviour: its callback may destroy it, and the frame's passes hold none.
    static void CallStart(Behaviour& b) {
        Ref<Behaviour> hold(&b);
        Guarded([&] { b.Start(); });
    }
    static void CallUpdate(Behaviour& b) {
        Ref<Behaviour> hold(&b);
        Guarded([&] { b.Update(); });
    }
    static void CallLateUpdate(Behaviour& b) {
        Ref<Behaviour> hold(&b);
        Guarded([&] { b.LateUpdate(); });
    }
    static void CallGui(Behaviour& b) {
        Ref<Behaviour> hold(&b);
        Guarded([&] { b.OnGui(); });
    }
    static void CallPause(Behaviour& b, bool paused) {
        Ref<Behaviour> hold(&b);
        Guarded([&] { b.OnApplicationPause(paused); });
    }
    static void CallQuit(Behaviour& b) {
        Ref<Behaviour> hold(&b);
        Guarded([&] { b.OnApplicationQuit(); });
    }
    static void CallDestroy(Behaviour& b) { b.OnDestroy(); }
    static bool& Started(Behaviour& b) { return b.started_; }
    static bool Awoken(const Behaviour& b) { return b.awoken_; }
    // OnEnable delivered and no OnDisable since: enabled on an object active in the hierarchy.
    static bool Runnable(const Behaviour& b) { return b.enableCalled_; }
    static std::uint32_t& Slot(Behaviour& b) { return b.slot_; }

    static void DestroyNow(Object& o) { o.DestroyNow(); }
    // Reference fields of a destroyed component let go, so components referring to each other
    // (or to themselves through a configured event) are freed.
    static void ReleaseReferences(Component& c) {
        Guarded([&] { c.GetType()->ReleaseReferences(c); });
    }
    static void MarkDead(Object& o) { o.alive_ = false; }
    static bool& DestroyPending(Object& o) { return o.destroyPending_; }
    static void SetName(Object& o, std::string name) { o.name_ = std::move(name); }

    // Dormant objects (templates and objects being built) are in no scene.
    static Ref<SceneObject> NewDormant(std::string name, bool rectTransform) {
        return AdoptRef(new SceneObject(std::move(name), rectTransform, SceneObject::DormantTag{}));
    }
    // Places a dormant root in a scene (or under a parent) and wakes it.
    static void Place(SceneObject& root, Scene* scene, Transform* parent);
    // The two halves of Place: attach all roots of a scene first, then wake them.
    static void Attach(SceneObject& root, Scene* scene, Transform* parent);
    static void Awaken(SceneObject& root);
    // The scene of a subtree whose root is `obj` (its own root, or about to become one).
    static void SetSceneOfSubtree(SceneObject& obj, Scene* scene) { obj.scene_ = scene; }
    // The scene of the object's root: only a root keeps it, so moving a subtree writes one object.
    static Scene* SceneOf(const SceneObject& obj) {
        const SceneObject* o = &obj;
        while (o->transform_ && o->transform_->parent_ && o->transform_->parent_->OwnerObject())
            o = o->transform_->parent_->OwnerObject();
        return o->scene_;
    }
    static const std::vector<Ref<Component>>& Components(const SceneObject& obj) { return obj.components_; }
    static Transform* TransformOf(const SceneObject& obj) { return obj.transform_; }
    static const Transform::ChildList& Children(const Transform& t) { return t.children_; }
    // A copy of the children to walk while callbacks may change them (no allocation for a few).
    static RefSnapshot<Transform> ChildSnapshot(const Transform& t) {
        return RefSnapshot<Transform>(t.children_.begin(), t.children_.end());
    }
    static RefSnapshot<Component> ComponentSnapshot(const SceneObject& obj) {
        return RefSnapshot<Component>(obj.components_.begin(), obj.components_.end());
    }
    // Without a dynamic_cast: the lifecycle walks ask this of every component.
    static Behaviour* AsBehaviour(Component* c) { return c && c->isBehaviour_ ? static_cast<Behaviour*>(c) : nullptr; }
    static const Transform* ParentOf(const Transform& t) { return t.parent_; }
    static void CopyLayout(Transform& to, const Transform& from) { to.CopyLayoutFrom(from); }
    static Scene::RootList& Roots(Scene& scene);
};

// Takes an object out of a hierarchy list (children, scene roots), where it is at most once. Looks at the first
// few, then searches from the end: what goes is usually what came first (a pool's oldest idle copy, perhaps
// behind a group holder) or last (pooled copies, teardown), so a long list costs no scan of its own.
template <class List, class T>
void EraseFromHierarchy(List& list, const T* item) {
    const std::size_t front = list.size() < 4 ? list.size() : 4;
    for (std::size_t i = 0; i < front; ++i)
        if (list[i].Get() == item) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    for (std::size_t i = list.size(); i-- > front;)
        if (list[i].Get() == item) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// The engine's registry (Engine.cpp).
namespace registry {
// Behaviours that woke, in order of creation; woken ones join at safe points.
void AddBehaviour(Behaviour* b);
// A woken behaviour was destroyed: the list drops it at the end of the frame.
void NoteBehaviourDestroyed();
// A listed behaviour's OnEnable or OnDisable was just delivered (EngineAccess::Runnable changed): the frame's
// passes visit only the runnable ones.
void NoteRunnable(Behaviour& b);
void QueueDestroy(Object* o);
// The scene new root objects join (the active scene).
Scene* DefaultScene();
// Every loaded scene, the survivors' scene last.
std::vector<Ref<Scene>> LoadedScenes();
// The scene of objects that survive scene changes (made on first use).
Scene* SurvivorScene();
}  // namespace registry

}  // namespace vorn::engine
