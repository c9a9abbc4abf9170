/*
 * Carries one spawn from request to return. It starts Pending, becomes Spawned when the pool's
 * Take fills it, and ends Returned after Restore, Discard, a cancel or a failure. Finish completes
 * the operation itself.
 */
#include "platform/pool/SpawnHandle.h"

#include "platform/pool/SceneObjectPool.h"

namespace vorn::pool {

SpawnHandle::SpawnHandle(std::string location, Ref<engine::Transform> parent, const glm::vec3& position,
                         const glm::quat& rotation, bool forceClone, std::vector<std::any> userDatas)
    : location_(std::move(location)),
      parent_(std::move(parent)),
      hasParent_(parent_.Get() != nullptr),
      position_(position),
      rotation_(rotation),
      forceClone_(forceClone),
      userDatas_(std::move(userDatas)) {
    MarkProcessing();
}

SpawnHandle::~SpawnHandle() {
    // The pool lists handles by bare pointer, so a dying handle must leave that list.
    if (pool_ && inUseIndex_ != static_cast<std::size_t>(-1)) pool_->Untrack(*this);
}

Ref<engine::SceneObject> SpawnHandle::GetSceneObject() const {
    if (state_ != State::Spawned || !object_) return {};
    return object_;
}

void SpawnHandle::Finish(const std::string& error) {
    parent_.Reset();
    // After a failure, Restore and Discard then do nothing instead of canceling again.
    if (!error.empty() && state_ == State::Pending) state_ = State::Returned;
    if (error.empty())
        Succeed();
    else
        Fail(error);
}

void SpawnHandle::Cancel(const char* how) {
    state_ = State::Returned;
    Finish(std::string("the spawn of ") + location_ + " was " + how + " before it completed");
}

void SpawnHandle::Restore() {
    if (state_ == State::Pending) return Cancel("restored");
    if (state_ != State::Spawned) return;
    // Set first, because deactivating the object may run code that calls Restore again; self keeps
    // the handle alive if that code drops it.
    state_ = State::Returned;
    Ref<SpawnHandle> self(this);
    pool_->Restore(*this);
    object_.Reset();
}

void SpawnHandle::Discard() {
    if (state_ == State::Pending) return Cancel("discarded");
    if (state_ != State::Spawned) return;
    state_ = State::Returned;
    Ref<SpawnHandle> self(this);
    pool_->Discard(*this);
    object_.Reset();
}

}  // namespace vorn::pool
