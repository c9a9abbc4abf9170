/*
 * Maps template locations to pools and turns spawn requests into handles. GetOrCreatePool is the
 * one place where pools are made. Synchronous calls go through RequireReadyPool, fill the handle
 * on the spot and throw on failure; asynchronous ones attach the pool to the handle and leave the
 * rest to PoolSystem's queue, which reports failure through the handle. A pool is always taken out
 * of the map before it is destroyed, so code that runs meanwhile can ask for the same location and
 * get a new one.
 */
#include "platform/pool/Spawner.h"

#include "platform/pool/Pool.h"
#include "platform/rt/Exception.h"

namespace vorn::pool {

namespace {

void CheckParameters(const PoolParameters& p) {
    if (p.initCapacity < 0)
        throw ArgumentOutOfRangeException("initCapacity must not be negative: " + std::to_string(p.initCapacity));
    if (p.maxCapacity < 0)
        throw ArgumentOutOfRangeException("maxCapacity must not be negative: " + std::to_string(p.maxCapacity));
    // Ten initial copies with a maxCapacity of 5 are refused; equal values are accepted.
    if (p.initCapacity > p.maxCapacity)
        throw ArgumentOutOfRangeException("initCapacity " + std::to_string(p.initCapacity) + " is above maxCapacity " +
                                          std::to_string(p.maxCapacity));
}

PoolParameters MakeParameters(bool dontDestroy, int initCapacity, int maxCapacity, float destroyTime) {
    PoolParameters p;
    p.dontDestroy = dontDestroy;
    p.initCapacity = initCapacity;
    p.maxCapacity = maxCapacity;
    p.destroyTime = destroyTime;
    CheckParameters(p);
    return p;
}

const glm::vec3 Origin(0.0f);
// glm takes w first, so this is the identity rotation.
const glm::quat NoRotation(1.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

Spawner::Spawner(std::string packageName) : packageName_(std::move(packageName)) {}

Spawner::~Spawner() {
    // Pools kept by their handles must not point back at a spawner that is gone.
    for (auto& [location, pool] : pools_) pool->spawner_ = nullptr;
}

void Spawner::CheckUsable() const {
    if (destroyed_) throw InvalidOperationException("the spawner of package " + packageName_ + " was destroyed");
}

Ref<SceneObjectPool> Spawner::GetOrCreatePool(const std::string& location, const PoolParameters& parameters,
                                              bool sync) {
    // An existing pool is returned whatever parameters were passed, and also while it is still
    // loading.
    if (auto it = pools_.find(location); it != pools_.end()) {
        Ref<SceneObjectPool> pool = it->second;
        // Its template went with its package or bundle: the location is loaded again.
        if (pool->state_ != SceneObjectPool::State::Ready || pool->template_) return pool;
        // The replacement is made with the parameters of the present call, not those of the old
        // pool.
        DestroyPool(location);
    }
    auto pool = MakeRef<SceneObjectPool>(this, location, parameters);
    // Entered before Begin, because a load that fails at once removes the entry again through
    // Forget. The local reference still lets the caller read the failed pool's error.
    pools_.emplace(location, pool);
    pool->Begin(sync);
    return pool;
}

Ref<SceneObjectPool> Spawner::RequireReadyPool(const std::string& location, const PoolParameters& parameters) {
    Ref<SceneObjectPool> pool = GetOrCreatePool(location, parameters, true);
    // Reached when an earlier asynchronous call started the load, or when the synchronous load did
    // not complete at once.
    if (pool->state_ == SceneObjectPool::State::Loading) {
        const std::string why = pool->CompleteNow();
        if (pool->state_ != SceneObjectPool::State::Ready)
            throw InvalidOperationException("cannot make the pool of " + location + " at once: " + why);
    }
    // Covers a pool that failed inside Begin, whose reason is in error_.
    if (pool->state_ != SceneObjectPool::State::Ready) throw InvalidOperationException(pool->error_);
    return pool;
}

Ref<CreatePoolOperation> Spawner::CreatePoolAsync(const std::string& location, bool dontDestroy, int initCapacity,
                                                  int maxCapacity, float destroyTime) {
    CheckUsable();
    // The parameters are checked while the arguments are evaluated, so bad ones throw before a
    // pool is made, even if the location already has one.
    Ref<SceneObjectPool> pool =
        GetOrCreatePool(location, MakeParameters(dontDestroy, initCapacity, maxCapacity, destroyTime), false);
    // Callers that ask while the pool loads share one operation.
    if (pool->creation_) return pool->creation_;
    // Already ready (or failed at once): an operation that is over.
    auto done = MakeRef<CreatePoolOperation>(pool);
    done->Finish(pool->state_ == SceneObjectPool::State::Ready ? std::string() : pool->error_);
    return done;
}

Ref<SceneObjectPool> Spawner::CreatePoolSync(const std::string& location, bool dontDestroy, int initCapacity,
                                             int maxCapacity, float destroyTime) {
    CheckUsable();
    return RequireReadyPool(location, MakeParameters(dontDestroy, initCapacity, maxCapacity, destroyTime));
}

bool Spawner::ContainsPool(const std::string& location) const { return pools_.contains(location); }

Ref<SceneObjectPool> Spawner::GetPool(const std::string& location) const {
    auto it = pools_.find(location);
    return it == pools_.end() ? Ref<SceneObjectPool>() : it->second;
}

std::vector<Ref<SceneObjectPool>> Spawner::Pools() const {
    std::vector<Ref<SceneObjectPool>> out;
    for (const auto& [location, pool] : pools_) out.push_back(pool);
    return out;
}

void Spawner::Forget(SceneObjectPool& pool) {
    auto it = pools_.find(pool.location_);
    // The location may already belong to a newer pool, which must not be removed in place of this
    // one.
    if (it != pools_.end() && it->second.Get() == &pool) pools_.erase(it);
    pool.spawner_ = nullptr;
}

void Spawner::DestroyPool(const std::string& location) {
    auto it = pools_.find(location);
    if (it == pools_.end()) return;
    // Keeps the pool alive after Forget erases the map's reference.
    Ref<SceneObjectPool> pool = it->second;
    Forget(*pool);
    pool->Destroy();
}

void Spawner::DestroyAllPools() {
    // Moved out first, since destroying a loading pool ends its creation operation, and code
    // resumed by that may look into pools_.
    auto pools = std::move(pools_);
    pools_.clear();
    for (auto& [location, pool] : pools) {
        pool->spawner_ = nullptr;
        pool->Destroy();
    }
}

void Spawner::Destroy() {
    // Set before the pools go, so CheckUsable stops resumed code from adding new ones to a spawner
    // that is shutting down.
    destroyed_ = true;
    DestroyAllPools();
}

void Spawner::Tick(double now) {
    // Collected first, because DestroyPool erases from the map being walked. The list also keeps
    // alive the location string that is passed to DestroyPool by reference.
    std::vector<Ref<SceneObjectPool>> expired;
    for (const auto& [location, pool] : pools_)
        if (pool->ShouldExpire(now)) expired.push_back(pool);
    // Destroying one pool may run code that removes another on the list; that one no longer points
    // here and is skipped.
    for (const auto& pool : expired)
        if (pool->spawner_ == this) DestroyPool(pool->location_);
}

void Spawner::DropDead() {
    for (const auto& [location, pool] : pools_) pool->DropDead();
}

Ref<SpawnHandle> Spawner::SpawnSync(const std::string& location, bool forceClone, std::vector<std::any> userDatas) {
    return SpawnSync(location, nullptr, Origin, NoRotation, forceClone, std::move(userDatas));
}

Ref<SpawnHandle> Spawner::SpawnSync(const std::string& location, engine::Transform* parent, bool forceClone,
                                    std::vector<std::any> userDatas) {
    return SpawnSync(location, parent, Origin, NoRotation, forceClone, std::move(userDatas));
}

Ref<SpawnHandle> Spawner::SpawnSync(const std::string& location, engine::Transform* parent, const glm::vec3& position,
                                    const glm::quat& rotation, bool forceClone, std::vector<std::any> userDatas) {
    CheckUsable();
    // Checked before the pool is requested, so a dead parent does not start a load.
    if (parent) parent->ThrowIfDestroyed();
    // A location without a pool gets the defaults: no initial copies, practically no limit on idle
    // ones and no expiry. Call CreatePoolSync or CreatePoolAsync first to get other values.
    Ref<SceneObjectPool> pool = RequireReadyPool(location, PoolParameters{});
    auto handle = MakeRef<SpawnHandle>(location, Ref<engine::Transform>(parent), position, rotation, forceClone,
                                       std::move(userDatas));
    handle->pool_ = pool;
    // A throw goes straight to the caller and the handle is dropped. The queue is not involved, so
    // the pool's pending count stays as it is.
    pool->Take(*handle);
    handle->Finish("");
    return handle;
}

Ref<SpawnHandle> Spawner::SpawnAsync(const std::string& location, bool forceClone, std::vector<std::any> userDatas) {
    return SpawnAsync(location, nullptr, Origin, NoRotation, forceClone, std::move(userDatas));
}

Ref<SpawnHandle> Spawner::SpawnAsync(const std::string& location, engine::Transform* parent, bool forceClone,
                                     std::vector<std::any> userDatas) {
    return SpawnAsync(location, parent, Origin, NoRotation, forceClone, std::move(userDatas));
}

Ref<SpawnHandle> Spawner::SpawnAsync(const std::string& location, engine::Transform* parent, const glm::vec3& position,
                                     const glm::quat& rotation, bool forceClone, std::vector<std::any> userDatas) {
    CheckUsable();
    auto handle = MakeRef<SpawnHandle>(location, Ref<engine::Transform>(parent), position, rotation, forceClone,
                                       std::move(userDatas));
    // Must be set before Enqueue, which counts the spawn on this pool. Even with a ready pool the
    // handle stays pending until a later PoolSystem::Update, and a pool that failed at once makes
    // it fail there instead of throwing here.
    handle->pool_ = GetOrCreatePool(location, PoolParameters{}, false);
    PoolSystem::Enqueue(handle);
    return handle;
}

}  // namespace vorn::pool
