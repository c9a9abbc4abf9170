#pragma once
// Spawning pooled objects of the content package "DefaultPackage" by asset location, through the pooling
// package (vorn::pool). One spawner serves the package; the first operation makes it, with a pool for the
// location it was asked for; later locations get their pools from the package on their first spawn. Every
// pool asked for here: not kept across scene changes, initial capacity 0, maximum INT_MAX, destroy time -1.
//
//   Ref<SpawnHandle> coin = PoolHelper::SpawnSync("Assets/Bundles/Pools/Coin.template.json", parent, position);
//   Ref<SpawnHandle> enemy = co_await PoolHelper::SpawnAsync(location, parent, position);
//   enemy->Restore();                                  // back to its pool
//
// Failures are the package's: the synchronous forms throw (InvalidOperationException with the reason), the
// asynchronous ones fail their task with it.

#include <string>

#include <glm/vec3.hpp>

#include "platform/engine/Transform.h"
#include "platform/pool/Pool.h"
#include "platform/task/Task.h"

namespace VornGame::Core {

class PoolHelper {
public:
    static constexpr const char* PackageName = "DefaultPackage";

    // Spawns at once under `parent` (none: a root of the pool's scene), at its origin or at `pos` (world).
    static vorn::Ref<vorn::pool::SpawnHandle> SpawnSync(const std::string& location, vorn::engine::Transform* parent);
    static vorn::Ref<vorn::pool::SpawnHandle> SpawnSync(const std::string& location, vorn::engine::Transform* parent,
                                                        const glm::vec3& pos);
    // The package's spawner; when it is made here, a pool for `location` is made and awaited with it.
    static vorn::task::Task<vorn::Ref<vorn::pool::Spawner>> CreatePoolAsync(std::string location);
    // Spawns at (-10000, 0, 0), out of view, waits for the spawn (resuming in the update phase), then moves the
    // object to `position` (world); the forms without a position leave it out of view for the caller to place.
    static vorn::task::Task<vorn::Ref<vorn::pool::SpawnHandle>> SpawnAsync(std::string location);
    static vorn::task::Task<vorn::Ref<vorn::pool::SpawnHandle>> SpawnAsync(std::string location,
                                                                           vorn::Ref<vorn::engine::Transform> parent);
    static vorn::task::Task<vorn::Ref<vorn::pool::SpawnHandle>> SpawnAsync(std::string location,
                                                                           vorn::Ref<vorn::engine::Transform> parent,
                                                                           glm::vec3 position);

    static glm::vec3 DefaultPoint() { return defaultPoint; }

private:
    static const glm::vec3 defaultPoint;
};

}  // namespace VornGame::Core
