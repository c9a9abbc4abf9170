#pragma once
// The object-pooling package: spawners by package name, each with pools of scene objects by template
// location, over the asset system (templates are the "template" asset kind of bundles).
//
//   PoolSystem::Initialize();                                   // start-up, once
//   auto spawner = PoolSystem::CreateSpawner("DefaultPackage");
//   auto handle = spawner->SpawnSync("Assets/Bundles/Pools/Coin.template.json", parent);
//   ...
//   handle->Restore();
//
// Initialize adds the package's frame hook (update phase, order 40: pending asynchronous spawns complete,
// then the destroyTime rule) and follows scene loads (every pool forgets the copies the change destroyed).

#include <string>
#include <vector>

#include "platform/pool/SceneObjectPool.h"
#include "platform/pool/SpawnHandle.h"
#include "platform/pool/Spawner.h"

namespace vorn::pool {

class PoolSystem {
public:
    // Idempotent. Does not need the asset system yet.
    static void Initialize();
    static bool IsInitialized();
    // Destroys every spawner (pending spawns fail), removes the frame hook; Initialize may follow.
    // Engine::Reset runs it.
    static void Destroy();

    // Throws vorn::InvalidOperationException before Initialize or when the package already has a spawner.
    static Ref<Spawner> CreateSpawner(const std::string& packageName);
    // Throws vorn::KeyNotFoundException when the package has no spawner.
    static Ref<Spawner> GetSpawner(const std::string& packageName);
    static bool ContainsSpawner(const std::string& packageName);
    // Destroys the spawner's pools and forgets it; nothing happens for a name without a spawner.
    static void DestroySpawner(const std::string& packageName);

    // One frame's work (the frame hook calls it; tests may too).
    static void Update();
    // Asynchronous spawns waiting for their pool (diagnostics, tests).
    static std::size_t PendingSpawnCount();

private:
    friend class Spawner;
    friend class SpawnHandle;
    static void Enqueue(Ref<SpawnHandle> handle);
    static void Settle(SpawnHandle& handle, SceneObjectPool& pool, const std::string& error);
};

}  // namespace vorn::pool
