/*
 * Keeps one process-wide state: the spawners by package name and the queue of asynchronous spawns.
 * Enqueue puts a handle in the queue and counts it on its pool; Update later takes the queue out,
 * lets each ready pool fill its handle, and ends the handle through Settle, which takes the count
 * back. Handles whose pool still loads go round again. Work that can run outside code is done on
 * lists moved or copied out of the state, because that code may call back into PoolSystem.
 */
#include "platform/pool/Pool.h"

#include <map>

#include "platform/engine/Engine.h"
#include "platform/engine/FrameHooks.h"
#include "platform/engine/SceneManager.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"

namespace vorn::pool {

namespace {

struct SystemState {
    bool initialized = false;
    engine::FrameHooks::Token hook = 0;
    Connection sceneLoaded;
    std::map<std::string, Ref<Spawner>> spawners;
    std::vector<Ref<SpawnHandle>> pending;
};

// Never freed: handles released during static destruction may still ask.
SystemState& S() {
    static auto* s = new SystemState();
    return *s;
}

const engine::ResetHook kReset([] { PoolSystem::Destroy(); });

// Copies the references, so a spawner created or destroyed by code running under the caller's loop
// neither breaks the iteration nor frees the one being visited.
std::vector<Ref<Spawner>> SpawnerSnapshot() {
    std::vector<Ref<Spawner>> out;
    for (const auto& [name, spawner] : S().spawners) out.push_back(spawner);
    return out;
}

}  // namespace

void PoolSystem::Settle(SpawnHandle& handle, SceneObjectPool& pool, const std::string& error) {
    // Undoes the increment of Enqueue. It comes before Finish, so code resumed by the completion
    // already sees the spawn as no longer pending.
    --pool.pendingSpawns_;
    handle.Finish(error);
}

void PoolSystem::Initialize() {
    auto& s = S();
    if (s.initialized) return;
    s.initialized = true;
    s.hook = engine::FrameHooks::Add(engine::FramePhase::Update, 40, [] { PoolSystem::Update(); });
    s.sceneLoaded = engine::SceneManager::SceneLoaded().Connect([](engine::Scene&) {
        for (auto& spawner : SpawnerSnapshot()) spawner->DropDead();
    });
}

bool PoolSystem::IsInitialized() { return S().initialized; }

void PoolSystem::Destroy() {
    auto& s = S();
    if (s.hook) engine::FrameHooks::Remove(s.hook);
    s.hook = 0;
    s.sceneLoaded.Disconnect();
    // Cleared before the spawners go: CreateSpawner then refuses calls made during the teardown,
    // and an Update that is still in its loop notices the shutdown afterwards.
    s.initialized = false;
    auto spawners = std::move(s.spawners);
    s.spawners.clear();
    for (auto& [name, spawner] : spawners) spawner->Destroy();
    auto pending = std::move(s.pending);
    s.pending.clear();
    // Handles canceled earlier have already finished with their own error and must not finish
    // twice.
    for (auto& handle : pending)
        if (handle->state_ == SpawnHandle::State::Pending)
            Settle(*handle, *handle->pool_,
                   "the spawn of " + handle->location_ + " was ended: the pooling package shut down");
}

Ref<Spawner> PoolSystem::CreateSpawner(const std::string& packageName) {
    auto& s = S();
    if (!s.initialized) throw InvalidOperationException("the pooling package is not initialised");
    if (s.spawners.contains(packageName))
        throw InvalidOperationException("package " + packageName + " already has a spawner");
    auto spawner = MakeRef<Spawner>(packageName);
    s.spawners.emplace(packageName, spawner);
    return spawner;
}

Ref<Spawner> PoolSystem::GetSpawner(const std::string& packageName) {
    auto& spawners = S().spawners;
    auto it = spawners.find(packageName);
    if (it == spawners.end()) throw KeyNotFoundException("no spawner for package " + packageName);
    return it->second;
}

bool PoolSystem::ContainsSpawner(const std::string& packageName) { return S().spawners.contains(packageName); }

void PoolSystem::DestroySpawner(const std::string& packageName) {
    auto& spawners = S().spawners;
    auto it = spawners.find(packageName);
    if (it == spawners.end()) return;
    // Holds the spawner past the erase, which may drop the last other reference. With the entry
    // gone first, the name is free again while the pools are torn down.
    Ref<Spawner> spawner = it->second;
    spawners.erase(it);
    spawner->Destroy();
}

void PoolSystem::Enqueue(Ref<SpawnHandle> handle) {
    // This count stops ShouldExpire from removing the pool while the spawn waits.
    ++handle->pool_->pendingSpawns_;
    S().pending.push_back(std::move(handle));
}

std::size_t PoolSystem::PendingSpawnCount() { return S().pending.size(); }

void PoolSystem::Update() {
    auto& s = S();
    // Spawns asked for while this runs (by code their completion resumes) wait for the next frame.
    auto batch = std::move(s.pending);
    s.pending.clear();
    std::vector<Ref<SpawnHandle>> waiting;
    for (auto& handle : batch) {
        SceneObjectPool& pool = *handle->pool_;
        if (handle->state_ != SpawnHandle::State::Pending) {  // canceled
            // Cancel has already finished the handle, so only the count is left to take back.
            --pool.pendingSpawns_;
            continue;
        }
        switch (pool.state_) {
            case SceneObjectPool::State::Loading:
                waiting.push_back(handle);
                continue;
            case SceneObjectPool::State::Ready:
                break;
            default:
                // A pool that failed has its reason in error_; one that was merely destroyed has
                // an empty error_.
                Settle(*handle, pool,
                       "cannot spawn " + handle->location_ + ": " +
                           (pool.error_.empty() ? "its pool was destroyed" : pool.error_));
                continue;
        }
        // Stays empty when Take succeeds, which Settle reads as success. A throw ends this one
        // spawn and the rest of the batch goes on.
        std::string error;
        try {
            pool.Take(*handle);
        } catch (const Exception& e) {
            error = "cannot spawn " + handle->location_ + ": " + e.Message();
        } catch (const std::exception& e) {
            error = "cannot spawn " + handle->location_ + ": " + e.what();
        }
        Settle(*handle, pool, error);
    }
    if (!s.initialized) {
        // Shut down by code that ran in the loop.
        for (auto& handle : waiting)
            Settle(*handle, *handle->pool_,
                   "the spawn of " + handle->location_ + " was ended: the pooling package shut down");
        return;
    }
    // Older spawns keep their place: with A still waiting and B queued during the loop, the next
    // frame handles A, then B.
    waiting.insert(waiting.end(), std::make_move_iterator(s.pending.begin()), std::make_move_iterator(s.pending.end()));
    s.pending = std::move(waiting);

    // Expiry is checked after the spawns, so a pool that has just handed out a copy counts as
    // used.
    const double now = engine::Time::UnscaledTime();
    for (auto& spawner : SpawnerSnapshot()) spawner->Tick(now);
}

}  // namespace vorn::pool
