#pragma once
// The pool of one template location of a spawner's package.
//
// Parameters (fixed by the call that made the pool; later creation calls for the location change nothing):
//   dontDestroy   the pool's holder object and its idle copies survive scene changes; without it they live in
//                 the active scene and a scene change destroys them (the pool stays and makes new copies);
//   initCapacity  idle copies made as soon as the template is loaded;
//   maxCapacity   idle copies kept at most; a copy restored to a full pool is destroyed;
//   destroyTime   seconds of unscaled time the pool may stay with nothing in use before it is destroyed
//                 (a later spawn makes it again); negative: never.
//
// Idle copies are inactive: children of an inactive holder object, "[Pool] <location>", or, when they were
// spawned as roots of the holder's scene, inactive roots of that scene (moving them in and out of a long root
// list on every spawn would cost more than the spawn itself). Either way they share the holder's fate on a
// scene change. A spawn takes the
// newest idle copy that is still alive (never one destroyed or about to be), else instantiates the template
// (the copy is named "<template>(Clone)"), places it under the given parent (none: a root of the holder's
// scene) at the given world position and rotation, and activates it.

#include <climits>
#include <string>
#include <vector>

#include "platform/assets/AssetHandle.h"
#include "platform/assets/Operations.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Event.h"

namespace vorn::pool {

class SceneObjectPool;
class SpawnHandle;
class Spawner;

struct PoolParameters {
    bool dontDestroy = false;
    int initCapacity = 0;
    int maxCapacity = INT_MAX;
    float destroyTime = -1;
};

// Completes when the pool's template is loaded and its first copies are made, or fails with the reason.
class CreatePoolOperation : public assets::AssetOperation {
public:
    explicit CreatePoolOperation(Ref<SceneObjectPool> pool);
    ~CreatePoolOperation() override;
    // The pool, also after a failure (then not ready, no longer its spawner's).
    const Ref<SceneObjectPool>& Pool() const { return pool_; }

private:
    friend class SceneObjectPool;
    friend class Spawner;
    void Finish(const std::string& error);
    Ref<SceneObjectPool> pool_;
};

class SceneObjectPool : public RefCounted {
public:
    SceneObjectPool(Spawner* spawner, std::string location, const PoolParameters& parameters);
    ~SceneObjectPool() override;

    const std::string& Location() const { return location_; }
    const PoolParameters& Parameters() const { return parameters_; }
    // The template is loaded and alive, and the pool was not destroyed.
    bool IsReady() const;
    bool IsDestroyed() const { return state_ == State::Destroyed; }
    // Why the creation failed; empty otherwise.
    const std::string& Error() const { return error_; }

    // Live idle copies, and live copies handed out through handles that still hold them.
    int IdleCount() const;
    int InUseCount() const;
    // The loaded template (dormant) and the holder of the idle copies; none when there is none.
    Ref<engine::SceneObject> Template() const;
    Ref<engine::SceneObject> Holder() const;

private:
    friend class Spawner;
    friend class SpawnHandle;
    friend class PoolSystem;
    enum class State { Loading, Ready, Failed, Destroyed };

    // Starts loading the template; at once (throws nothing: a failure fails the pool) or in the frame slice.
    void Begin(bool sync);
    // Loads the template now when the bytes are at hand; returns the reason when that is not possible.
    std::string CompleteNow();
    void OnTemplateLoaded();
    void FailCreation(const std::string& error);
    // Idle copies and the template handle go; copies in use stay with their handles' owners.
    void Destroy();
    // Forgets copies that were destroyed (a scene change, other code).
    void DropDead();
    // Unscaled-time clock of the destroyTime rule; true when the pool should go now.
    bool ShouldExpire(double now);

    // Fills the handle from an idle copy or a new one; throws with the reason (the handle fails with it).
    void Take(SpawnHandle& handle);
    void Restore(SpawnHandle& handle);
    void Discard(SpawnHandle& handle);
    void Track(SpawnHandle& handle);
    void Untrack(SpawnHandle& handle);
    Ref<engine::SceneObject> NewCopy();
    engine::SceneObject& EnsureHolder();

    Spawner* spawner_;  // cleared when the spawner forgets the pool
    std::string location_;
    PoolParameters parameters_;
    State state_ = State::Loading;
    std::string error_;
    Ref<assets::AssetHandle> handle_;
    Connection templateLoaded_;
    Ref<engine::SceneObject> template_;
    Ref<engine::SceneObject> holder_;
    std::vector<Ref<engine::SceneObject>> idle_;
    std::vector<SpawnHandle*> inUse_;
    // While loading; a finished creation is answered with a new completed operation (no cycle through it).
    Ref<CreatePoolOperation> creation_;
    int pendingSpawns_ = 0;
    double unusedSince_ = -1;
};

}  // namespace vorn::pool
