#pragma once
// A spawn: an operation (awaitable, status, error) that completes with a live scene object taken from its
// pool, or a fresh copy of the pool's template. The handle then owns the object's way back:
//
//   auto handle = spawner->SpawnAsync("Assets/Bundles/Pools/Enemy.template.json", parent, position, rotation);
//   co_await handle;                      // handle->Status(), handle->Error()
//   handle->GetSceneObject()->...;
//   handle->Restore();                    // deactivated and parked for the next spawn
//
// A handle that is let go without Restore or Discard leaves its object to the scene: the pool no longer
// counts it as in use and never hands it out again.

#include <any>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/assets/Operations.h"
#include "platform/engine/SceneObject.h"

namespace vorn::pool {

class SceneObjectPool;

class SpawnHandle : public assets::AssetOperation {
public:
    SpawnHandle(std::string location, Ref<engine::Transform> parent, const glm::vec3& position,
                const glm::quat& rotation, bool forceClone, std::vector<std::any> userDatas);
    ~SpawnHandle() override;

    const std::string& Location() const { return location_; }
    // The spawned object while the handle holds it; none before the spawn completed, after a failure, after
    // Restore or Discard, and once the object was destroyed (a scene change, other code).
    Ref<engine::SceneObject> GetSceneObject() const;
    // What the caller passed to the spawn, untouched.
    const std::vector<std::any>& UserDatas() const { return userDatas_; }

    // Deactivates the object and gives it back to its pool (destroyed instead when the pool is full or gone).
    // A spawn still pending is canceled (it fails). Once only: later calls, and calls after Discard, do
    // nothing; an object destroyed meanwhile is simply dropped.
    void Restore();
    // Destroys the object instead of giving it back. A pending spawn is canceled. Once only, like Restore.
    void Discard();

private:
    friend class SceneObjectPool;
    friend class Spawner;
    friend class PoolSystem;
    enum class State { Pending, Spawned, Returned };

    void Finish(const std::string& error);
    void Cancel(const char* how);

    std::string location_;
    Ref<engine::Transform> parent_;
    bool hasParent_;
    glm::vec3 position_;
    glm::quat rotation_;
    bool forceClone_;
    std::vector<std::any> userDatas_;

    Ref<SceneObjectPool> pool_;
    Ref<engine::SceneObject> object_;
    State state_ = State::Pending;
    // Position in the pool's in-use list while tracked, else npos.
    std::size_t inUseIndex_ = static_cast<std::size_t>(-1);
};

}  // namespace vorn::pool
