#pragma once
// The spawner of one content package: pools by template location, made on request or on the first spawn of
// a location (then with the default PoolParameters). The package is looked up by name in the asset system
// when a pool loads its template, so a spawner may be made before its package is initialised.
//
// Synchronous calls need the template's bundle at hand (ResourcePackage::LoadAssetSync) and throw
// vorn::InvalidOperationException with the reason when the pool cannot be made; asynchronous calls never
// throw for that: their operation fails with the reason. An asynchronous spawn completes in the update phase
// of a frame (the pooling package's frame hook), after its pool is ready.

#include <any>
#include <map>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/pool/SceneObjectPool.h"
#include "platform/pool/SpawnHandle.h"

namespace vorn::pool {

class Spawner : public RefCounted {
public:
    explicit Spawner(std::string packageName);
    ~Spawner() override;

    const std::string& PackageName() const { return packageName_; }
    bool IsDestroyed() const { return destroyed_; }

    // Idempotent: a location that has a pool (ready or loading) gets that pool's operation, and the
    // parameters of the later call are ignored. Throws vorn::ArgumentOutOfRangeException for a negative
    // capacity or initCapacity above maxCapacity.
    Ref<CreatePoolOperation> CreatePoolAsync(const std::string& location, bool dontDestroy = false,
                                             int initCapacity = 0, int maxCapacity = INT_MAX, float destroyTime = -1);
    // The same, ready when it returns (a pool still loading is finished at once).
    Ref<SceneObjectPool> CreatePoolSync(const std::string& location, bool dontDestroy = false, int initCapacity = 0,
                                        int maxCapacity = INT_MAX, float destroyTime = -1);
    bool ContainsPool(const std::string& location) const;
    // None when the location has no pool.
    Ref<SceneObjectPool> GetPool(const std::string& location) const;
    // Destroys the pool's idle copies and lets its template go; copies in use stay where they are (their
    // Restore then destroys them). Nothing happens for a location without a pool.
    void DestroyPool(const std::string& location);
    void DestroyAllPools();

    // Without a parent the object becomes a root of its pool's scene; without a position it is placed at
    // the origin with no rotation (world space). forceClone makes a new copy even when an idle one is ready.
    Ref<SpawnHandle> SpawnSync(const std::string& location, bool forceClone = false,
                               std::vector<std::any> userDatas = {});
    Ref<SpawnHandle> SpawnSync(const std::string& location, engine::Transform* parent, bool forceClone = false,
                               std::vector<std::any> userDatas = {});
    Ref<SpawnHandle> SpawnSync(const std::string& location, engine::Transform* parent, const glm::vec3& position,
                               const glm::quat& rotation, bool forceClone = false,
                               std::vector<std::any> userDatas = {});
    Ref<SpawnHandle> SpawnAsync(const std::string& location, bool forceClone = false,
                                std::vector<std::any> userDatas = {});
    Ref<SpawnHandle> SpawnAsync(const std::string& location, engine::Transform* parent, bool forceClone = false,
                                std::vector<std::any> userDatas = {});
    Ref<SpawnHandle> SpawnAsync(const std::string& location, engine::Transform* parent, const glm::vec3& position,
                                const glm::quat& rotation, bool forceClone = false,
                                std::vector<std::any> userDatas = {});

    // Pools in location order (diagnostics, tests).
    std::vector<Ref<SceneObjectPool>> Pools() const;

private:
    friend class PoolSystem;
    friend class SceneObjectPool;

    void CheckUsable() const;
    // The location's pool, made (and started) when missing or when its template went away.
    Ref<SceneObjectPool> GetOrCreatePool(const std::string& location, const PoolParameters& parameters, bool sync);
    Ref<SceneObjectPool> RequireReadyPool(const std::string& location, const PoolParameters& parameters);
    void Forget(SceneObjectPool& pool);
    // Destroyed by the pooling package (PoolSystem::DestroySpawner, Destroy).
    void Destroy();
    // Frame work: the destroyTime rule.
    void Tick(double now);
    void DropDead();

    std::string packageName_;
    std::map<std::string, Ref<SceneObjectPool>> pools_;
    bool destroyed_ = false;
};

}  // namespace vorn::pool
