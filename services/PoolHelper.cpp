/*
 * Spawns pooled objects through one shared spawner, found by package name or created on first use.
 * Both the synchronous and asynchronous paths get that spawner first and then ask it for the
 * object. The shorter SpawnAsync forms forward to the longest one, which waits for the spawner,
 * then for the spawn, and places the object last.
 */
#include "services/PoolHelper.h"

#include <climits>

#include "platform/rt/Exception.h"

namespace VornGame::Core {

using vorn::Ref;
using vorn::pool::PoolSystem;
using vorn::pool::Spawner;
using vorn::pool::SpawnHandle;

const glm::vec3 PoolHelper::defaultPoint = glm::vec3(-1.0f, 0.0f, 0.0f) * 10000.0f;

namespace {

constexpr bool kDontDestroy = false;
constexpr int kInitCapacity = 0;
constexpr int kMaxCapacity = INT_MAX;
constexpr float kDestroyTime = -1;
constexpr bool kForceClone = false;
// glm takes w first, so this is the rotation that turns nothing.
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// The package's spawner; made, with a pool of `location` created at once, when there is none yet.
Ref<Spawner> SpawnerFor(const std::string& location) {
    // An existing spawner is returned as it is, and location plays no part then.
    if (PoolSystem::ContainsSpawner(PoolHelper::PackageName)) return PoolSystem::GetSpawner(PoolHelper::PackageName);
    Ref<Spawner> spawner = PoolSystem::CreateSpawner(PoolHelper::PackageName);
    spawner->CreatePoolSync(location, kDontDestroy, kInitCapacity, kMaxCapacity, kDestroyTime);
    return spawner;
}

}  // namespace

Ref<SpawnHandle> PoolHelper::SpawnSync(const std::string& location, vorn::engine::Transform* parent) {
    Ref<Spawner> spawner = SpawnerFor(location);
    return spawner->SpawnSync(location, parent, kForceClone, {});
}

Ref<SpawnHandle> PoolHelper::SpawnSync(const std::string& location, vorn::engine::Transform* parent,
                                       const glm::vec3& pos) {
    Ref<Spawner> spawner = SpawnerFor(location);
    return spawner->SpawnSync(location, parent, pos, kIdentity, kForceClone, {});
}

// The location is taken by value because the coroutine can outlive the caller's string; a
// reference could dangle after the first wait.
vorn::task::Task<Ref<Spawner>> PoolHelper::CreatePoolAsync(std::string location) {
    if (PoolSystem::ContainsSpawner(PackageName)) co_return PoolSystem::GetSpawner(PackageName);
    Ref<Spawner> spawner = PoolSystem::CreateSpawner(PackageName);
    auto creation = spawner->CreatePoolAsync(location, kDontDestroy, kInitCapacity, kMaxCapacity, kDestroyTime);
    co_await creation;
    // A pool that could not be made ends the task with an exception, so awaiting code does not
    // receive a spawner from a failed creation.
    if (creation->Status() != vorn::assets::EOperationStatus::Succeed)
        throw vorn::InvalidOperationException(creation->Error());
    co_return spawner;
}

vorn::task::Task<Ref<SpawnHandle>> PoolHelper::SpawnAsync(std::string location) {
    return SpawnAsync(std::move(location), nullptr, defaultPoint);
}

vorn::task::Task<Ref<SpawnHandle>> PoolHelper::SpawnAsync(std::string location, Ref<vorn::engine::Transform> parent) {
    return SpawnAsync(std::move(location), std::move(parent), defaultPoint);
}

vorn::task::Task<Ref<SpawnHandle>> PoolHelper::SpawnAsync(std::string location, Ref<vorn::engine::Transform> parent,
                                                          glm::vec3 position) {
    Ref<Spawner> spawner = co_await CreatePoolAsync(location);
    // Spawned at defaultPoint even when a position was given, so the object is not seen elsewhere
    // before it is moved below.
    Ref<SpawnHandle> handle = spawner->SpawnAsync(location, parent.Get(), defaultPoint, kIdentity, kForceClone, {});
    co_await handle;
    // A failed spawn has no object: its error goes to the awaiting code.
    if (handle->Status() != vorn::assets::EOperationStatus::Succeed)
        throw vorn::InvalidOperationException(handle->Error());
    Ref<vorn::engine::SceneObject> object = handle->GetSceneObject();
    // Checked apart from the status, since a spawn can succeed and its object still be gone when
    // this coroutine resumes.
    if (!object) throw vorn::MissingReferenceException("the spawned object of " + location + " was destroyed");
    object->GetTransform()->SetPosition(position);
    co_return handle;
}

}  // namespace VornGame::Core
