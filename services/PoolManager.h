#pragma once
// Scene-object pools: game code asks PoolManager for an object by name (or by template) and gets an idle copy
// handed back more than 0.1 s of game time ago, or a fresh copy of the template; Recycle deactivates the
// object and parks it under the manager. Every 10 s of game time a clean-up pass destroys copies idle for
// more than 120 s (or for more than their destroyInterval with autoDestroy). Templates come from the built-in
// resource index; a name without one gets an empty template made in the scene.
//
//   Ref<SceneObject> bullet = PoolManager::Instance()->CreateObject("Bullet", true, parent);
//   ...
//   PoolMgrExternal::Recycle(bullet.Get());          // adds a PoolObject when missing
//
// Copies are keyed by their object name, which is their template's name. Each name's idle copies are kept in
// the order of their last hand-back (a copy handed back again moves to the end), so the search for a reusable
// copy stops at the first one handed back too recently. Copies handed back under a name that no template was
// used for are never reused, but the clean-up pass still destroys them by the idle rule.
//
// Independent of the kernel's object pool and of the pooling package (vorn::pool, see PoolHelper).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Enum.h"
#include "services/SceneSingleton.h"

namespace VornGame::Core {

// What a PoolObject does when its duration ends.
enum class StopAction : std::int32_t {
    Recycle = 0,   // hand the object back to the pool
    Disable = 1,   // deactivate it only
    Destroy = 2,   // destroy the scene object
    Callback = 3,  // nothing
};
VORN_ENUM(StopAction, Recycle, Disable, Destroy, Callback)

class PoolManager;

// Marks a pooled object; with autoRecycle it acts by stopAction once it has been enabled for `duration`
// seconds (real time with unscaleTime, else game time). Disabling it stops the timer; each enable starts a
// fresh one.
class PoolObject : public vorn::engine::Behaviour {
    VORN_CLASS(PoolObject, vorn::engine::Behaviour)
public:
    std::string poolName;  // group name
    bool autoRecycle = false;
    bool unscaleTime = false;
    float duration = 0;
    StopAction stopAction = StopAction::Recycle;
    bool autoDestroy = false;
    float destroyInterval = 0;
    // Game time in seconds when the object was last handed back (written by Recycle).
    float destroyStartTime = 0;

    // PoolManager::Instance()->Recycle(this).
    void Recycle();
    // PoolManager::Instance()->Contains(this).
    bool IsInPool();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PoolManager;
    vorn::engine::Routine Timer();

    // The manager's list that holds this object, or null.
    const void* listedIn_ = nullptr;
};

class PoolManager : public SceneSingleton<PoolManager> {
    VORN_CLASS(PoolManager, SceneSingleton<PoolManager>)
public:
    // Seconds: a handed-back copy is reused only after this much game time; idle copies go after kMaxIdle;
    // the clean-up pass runs every kCleanUpPeriod.
    static constexpr float kReuseDelay = 0.1f;
    static constexpr float kMaxIdle = 120.0f;
    static constexpr float kCleanUpPeriod = 10.0f;

    // An idle copy of the template, or a new one named after it; placed under `parent` (none: the group of
    // the template's poolName below the holder "PoolTemp") keeping its world position, and set active or not.
    // A non-empty `poolName` becomes the copy's own group (where it goes when handed back). None for a none
    // or destroyed template.
    vorn::Ref<vorn::engine::SceneObject> CreateObject(PoolObject* original, bool active = true,
                                                      vorn::engine::Transform* parent = nullptr,
                                                      const std::string& poolName = "");
    // The template of that name: the one used before while it lives, else the first template of the resource
    // index carrying a PoolObject, else a new empty scene object of that name with a PoolObject.
    vorn::Ref<vorn::engine::SceneObject> CreateObject(const std::string& objName, bool active = true,
                                                      vorn::engine::Transform* parent = nullptr,
                                                      const std::string& poolName = "");
    // The object's component T; none when no object came back (or it lacks a T).
    template <class T>
    vorn::Ref<T> CreateObject(const std::string& objName, bool active = true, vorn::engine::Transform* parent = nullptr,
                              const std::string& poolName = "") {
        vorn::Ref<vorn::engine::SceneObject> object = CreateObject(objName, active, parent, poolName);
        return object ? object->GetComponent<T>() : vorn::Ref<T>();
    }
    template <class T>
    vorn::Ref<T> CreateObject(const char* objName, bool active = true, vorn::engine::Transform* parent = nullptr,
                              const std::string& poolName = "") {
        return CreateObject<T>(std::string(objName), active, parent, poolName);
    }
    // By T's short type name.
    template <class T>
    vorn::Ref<T> CreateObject(bool active = true, vorn::engine::Transform* parent = nullptr,
                              const std::string& poolName = "") {
        return CreateObject<T>(vorn::rt::TypeOf<T>()->Name(), active, parent, poolName);
    }

    // Hands the object back: hand-back time, parked under its group below the manager, deactivated, listed
    // once under its name. None or destroyed: nothing.
    void Recycle(PoolObject* obj);
    // Destroys every idle copy of the name and empties its list (destroyed entries are skipped).
    void Clear(const std::string& n);
    // Whether the list of the object's name holds it.
    bool Contains(const PoolObject* poolObject) const;

    // The clean-up pass (Update runs it every kCleanUpPeriod of game time).
    void CleanUp();

    // Idle copies listed under a name; copies parked under names without a template (diagnostics, tests).
    std::size_t IdleCount(const std::string& n) const;
    std::size_t UntrackedCount() const { return _untracked.items.size(); }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    struct Pool {
        std::deque<vorn::Ref<PoolObject>> items;
    };
    using Groups = std::unordered_map<std::string, vorn::Ref<vorn::engine::Transform>>;

    // The first reusable copy of the list, taken off it; none when there is none. Drops dead entries met.
    vorn::Ref<PoolObject> TakeIdle(Pool& pool);
    static void Unlist(Pool& pool, PoolObject& obj);
    static void Sweep(Pool& pool, float now);
    // The holder below `root` for a group: the root itself for "", else its child of that name (made when
    // missing).
    static vorn::engine::Transform* GroupHolder(vorn::engine::Transform& root, const std::string& poolName,
                                                Groups& cache);
    vorn::engine::SceneObject& PoolTemp();

    std::unordered_map<std::string, vorn::Ref<PoolObject>> _originals;
    // Node-based: a Pool's address is stable, and PoolObject::listedIn_ points at it.
    std::unordered_map<std::string, Pool> _pools;
    // Handed back under names that have no list: never reused, still cleaned up.
    Pool _untracked;
    float _timer = 0;
    vorn::Ref<vorn::engine::SceneObject> _poolTemp;
    Groups groups_, tempGroups_;
};

// Recycle for any component or scene object: its PoolObject (one is added when it has none) is handed to
// PoolManager::Instance(). NullReferenceException for none.
namespace PoolMgrExternal {
void Recycle(vorn::engine::Component* component);
void Recycle(vorn::engine::SceneObject* object);
}  // namespace PoolMgrExternal

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::PoolManager>;
