/*
 * Loads one template and recycles copies of it. Begin starts the load and OnTemplateLoaded makes
 * the first copies, moving the pool from Loading to Ready, or through FailCreation to Failed. Take
 * then moves a copy from idle_ to a handle, which Track lists in inUse_; Restore and Discard
 * untrack it and park or destroy the copy. Other code can destroy copies at any time, so each one
 * is checked with Usable before it is reused. Methods that may drop the last outside reference to
 * the pool hold one to themselves while they run.
 */
#include "platform/pool/SceneObjectPool.h"

#include "platform/assets/AssetSystem.h"
#include "platform/engine/Scene.h"
#include "platform/pool/SpawnHandle.h"
#include "platform/pool/Spawner.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"

namespace vorn::pool {

namespace {

// The largest size_t, which cannot be a list position; it equals the starting value of inUseIndex_
// in SpawnHandle.
constexpr std::size_t NotTracked = static_cast<std::size_t>(-1);

// Alive and not about to go at the end of the frame.
bool Usable(const Ref<engine::SceneObject>& obj) { return obj.Get() && obj->IsAlive() && !obj->IsDestroyPending(); }

}  // namespace

// ---- creation operation ----

CreatePoolOperation::CreatePoolOperation(Ref<SceneObjectPool> pool) : pool_(std::move(pool)) { MarkProcessing(); }
CreatePoolOperation::~CreatePoolOperation() = default;

void CreatePoolOperation::Finish(const std::string& error) {
    if (error.empty())
        Succeed();
    else
        Fail(error);
}

// ---- pool ----

SceneObjectPool::SceneObjectPool(Spawner* spawner, std::string location, const PoolParameters& parameters)
    : spawner_(spawner), location_(std::move(location)), parameters_(parameters) {}

SceneObjectPool::~SceneObjectPool() = default;

bool SceneObjectPool::IsReady() const { return state_ == State::Ready && template_; }

int SceneObjectPool::IdleCount() const {
    int n = 0;
    for (const auto& obj : idle_) n += Usable(obj) ? 1 : 0;
    return n;
}

int SceneObjectPool::InUseCount() const {
    int n = 0;
    for (const SpawnHandle* h : inUse_) n += Usable(h->object_) ? 1 : 0;
    return n;
}

Ref<engine::SceneObject> SceneObjectPool::Template() const {
    return template_ ? template_ : Ref<engine::SceneObject>();
}
Ref<engine::SceneObject> SceneObjectPool::Holder() const { return holder_ ? holder_ : Ref<engine::SceneObject>(); }

void SceneObjectPool::Begin(bool sync) {
    // A failure below makes the spawner forget the pool, which may release the last reference
    // while this method still runs.
    Ref<SceneObjectPool> self(this);
    // Made before anything can fail, so that FailCreation has an operation to end. It refers back
    // to the pool, and this cycle keeps a loading pool alive until the creation ends.
    creation_ = MakeRef<CreatePoolOperation>(self);
    Ref<assets::ResourcePackage> package =
        spawner_ ? assets::AssetSystem::TryGetPackage(spawner_->PackageName()) : Ref<assets::ResourcePackage>();
    if (!package) {
        FailCreation("package " + (spawner_ ? spawner_->PackageName() : std::string("?")) + " does not exist");
        return;
    }
    const rt::Type* type = rt::TypeOf<engine::SceneObject>();
    handle_ = sync ? package->LoadAssetSync(location_, type) : package->LoadAssetAsync(location_, type);
    // A load that is already over is handled here directly instead of waiting for its completion
    // event.
    if (handle_->IsDone()) {
        OnTemplateLoaded();
        return;
    }
    // The lambda holds a bare pointer; the cycle through creation_ keeps the pool alive for it,
    // and Destroy disconnects it.
    templateLoaded_ = handle_->Completed().Connect([this](task::AsyncOperation&) { OnTemplateLoaded(); });
}

// The returned text matters only when the pool is not Ready afterwards; on success it is the empty
// error_.
std::string SceneObjectPool::CompleteNow() {
    if (state_ != State::Loading) return error_;
    Ref<SceneObjectPool> self(this);
    Ref<assets::ResourcePackage> package =
        spawner_ ? assets::AssetSystem::TryGetPackage(spawner_->PackageName()) : Ref<assets::ResourcePackage>();
    if (!package) return "package " + (spawner_ ? spawner_->PackageName() : std::string("?")) + " does not exist";
    // Shares the running load: finishing it completes this pool's own handle too (OnTemplateLoaded).
    Ref<assets::AssetHandle> now = package->LoadAssetSync(location_, rt::TypeOf<engine::SceneObject>());
    // Copied out before the handle is released.
    const std::string error = now->Status() == assets::EOperationStatus::Succeed ? std::string() : now->Error();
    now->ReleaseHandle();
    // Still Loading means that the extra load did not complete the pool's own handle, so the
    // caller gets that load's error or a general one.
    if (state_ == State::Loading) return error.empty() ? "the template of " + location_ + " did not load" : error;
    return error_;
}

void SceneObjectPool::OnTemplateLoaded() {
    // Acts once: a pool that has become ready, failed or been destroyed ignores a further call.
    if (state_ != State::Loading) return;
    Ref<SceneObjectPool> self(this);
    if (handle_->Status() != assets::EOperationStatus::Succeed) {
        FailCreation("cannot load the template " + location_ + ": " + handle_->Error());
        return;
    }
    Ref<engine::Object> asset = handle_->AssetObject();
    template_ = RefCast<engine::SceneObject>(asset);
    if (!template_) {
        FailCreation("the asset at " + location_ + " is not a template (it is " +
                     (asset.Get() ? asset->GetType()->FullName() : std::string("none")) + ")");
        return;
    }
    // Copies made before a throw are already in idle_, so FailCreation destroys them: if the third
    // of three fails, the first two go too.
    try {
        idle_.reserve(static_cast<std::size_t>(parameters_.initCapacity));
        for (int i = 0; i < parameters_.initCapacity; ++i) idle_.push_back(NewCopy());
    } catch (const Exception& e) {
        FailCreation("cannot instantiate " + location_ + ": " + e.Message());
        return;
    } catch (const std::exception& e) {
        FailCreation("cannot instantiate " + location_ + ": " + e.what());
        return;
    }
    // Ready is set before the operation finishes, because code resumed by it may spawn at once.
    // Moving creation_ out breaks the cycle between pool and operation.
    state_ = State::Ready;
    Ref<CreatePoolOperation> creation = std::move(creation_);
    creation->Finish("");
}

void SceneObjectPool::FailCreation(const std::string& error) {
    Ref<SceneObjectPool> self(this);
    // Set before Destroy, which reads it to pass error_ on to whoever waits for the creation.
    state_ = State::Failed;
    error_ = error;
    // A later request for the location starts again (the package may be ready by then).
    if (spawner_) spawner_->Forget(*this);
    Destroy();
    // Destroy leaves the state at Destroyed; this puts Failed back, so IsDestroyed stays false for
    // a pool that could not be made.
    state_ = State::Failed;
}

void SceneObjectPool::Destroy() {
    Ref<SceneObjectPool> self(this);
    const bool failed = state_ == State::Failed;
    state_ = State::Destroyed;
    templateLoaded_.Disconnect();
    if (handle_) handle_->ReleaseHandle();
    handle_.Reset();
    template_.Reset();
    auto idle = std::move(idle_);
    idle_.clear();
    for (auto& obj : idle)
        if (Usable(obj)) engine::Object::Destroy(obj);
    if (Usable(holder_)) engine::Object::Destroy(holder_);
    holder_.Reset();
    // Objects in use are left alone. Their handles lose their list position, so a later Untrack
    // does nothing, and Restore then destroys the object because the pool is no longer Ready.
    for (SpawnHandle* h : inUse_) h->inUseIndex_ = NotTracked;
    inUse_.clear();
    // Left to the end, since finishing may resume outside code, which then finds the pool already
    // emptied. A pool that was Ready has no creation left to end.
    if (Ref<CreatePoolOperation> creation = std::move(creation_))
        creation->Finish(failed ? error_ : "the pool of " + location_ + " was destroyed before it was ready");
}

void SceneObjectPool::DropDead() {
    std::erase_if(idle_, [](const Ref<engine::SceneObject>& obj) { return !Usable(obj); });
    // Runs backwards because Untrack fills the gap with the last entry. With three handles and the
    // middle one dead, the third moves to position 1, and it has already been checked.
    for (std::size_t i = inUse_.size(); i-- > 0;)
        if (!Usable(inUse_[i]->object_)) Untrack(*inUse_[i]);
    if (holder_.Get() && !holder_->IsAlive()) holder_.Reset();
}

// Also keeps the clock, so it must be called regularly, as Tick does. With a destroyTime of 5, a
// pool first seen unused at 100 goes at the first call from 105 on; with 0 it goes at the call
// that first finds it unused.
bool SceneObjectPool::ShouldExpire(double now) {
    if (state_ != State::Ready || parameters_.destroyTime < 0) return false;
    for (std::size_t i = inUse_.size(); i-- > 0;)
        if (!Usable(inUse_[i]->object_)) Untrack(*inUse_[i]);
    // Spawns still in the queue count as use, and any use stops the clock, with -1 meaning not
    // running.
    if (!inUse_.empty() || pendingSpawns_ > 0) {
        unusedSince_ = -1;
        return false;
    }
    if (unusedSince_ < 0) unusedSince_ = now;
    return now - unusedSince_ >= parameters_.destroyTime;
}

engine::SceneObject& SceneObjectPool::EnsureHolder() {
    if (!Usable(holder_)) {
        // A plain root of the active scene; a scene change takes it (and the idle copies) unless kept.
        holder_ = MakeRef<engine::SceneObject>("[Pool] " + location_);
        holder_->SetActive(false);
        if (parameters_.dontDestroy) engine::Object::DontDestroyOnLoad(holder_);
    }
    return *holder_;
}

Ref<engine::SceneObject> SceneObjectPool::NewCopy() {
    if (!template_) throw InvalidOperationException("the template of " + location_ + " was unloaded");
    // Made under the inactive holder: nothing wakes until the spawn has placed it.
    Ref<engine::SceneObject> copy = engine::Object::Instantiate(template_, EnsureHolder().GetTransform().Get());
    // The copy is made inactive itself as well, because the holder's inactivity stops covering it
    // once Take moves it to another parent.
    copy->SetActive(false);
    return copy;
}

// The handle's object and state are written only after the last check, so a throw leaves it
// Pending and its Finish can record the failure.
void SceneObjectPool::Take(SpawnHandle& handle) {
    if (state_ != State::Ready) throw InvalidOperationException("the pool of " + location_ + " is not ready");
    // A parent that was given but has since gone is an error; otherwise the copy would silently
    // become a root.
    if (handle.hasParent_ && !handle.parent_)
        throw MissingReferenceException("the parent of the spawn of " + location_ + " was destroyed");
    Ref<engine::SceneObject> obj;
    // A forced clone leaves the idle copies untouched.
    if (!handle.forceClone_) {
        // Unusable entries are dropped on the way: from A, B and a dead copy, the dead one is
        // removed, B is taken and A stays.
        while (!idle_.empty() && !obj) {
            if (Usable(idle_.back())) obj = idle_.back();
            idle_.pop_back();
        }
    }
    if (!obj) obj = NewCopy();
    unusedSince_ = -1;
    Ref<engine::Transform> t = obj->GetTransform();
    // Placed before it wakes, so OnEnable sees where it is.
    t->SetParent(handle.parent_.Get(), false);
    // Set after the parent, since these are world values that a later change of parent could
    // disturb.
    t->SetPosition(handle.position_);
    t->SetRotation(handle.rotation_);
    obj->SetActive(true);
    if (!Usable(obj)) throw InvalidOperationException("the spawned copy of " + location_ + " was destroyed as it woke");
    handle.pool_ = Ref<SceneObjectPool>(this);
    handle.object_ = std::move(obj);
    handle.state_ = SpawnHandle::State::Spawned;
    Track(handle);
}

void SceneObjectPool::Track(SpawnHandle& handle) {
    handle.inUseIndex_ = inUse_.size();
    inUse_.push_back(&handle);
}

// Removes in constant time by moving the last entry into the gap: taking A out of A, B, C leaves
// C, B, with C's index now 0. Entries therefore have no lasting order.
void SceneObjectPool::Untrack(SpawnHandle& handle) {
    const std::size_t i = handle.inUseIndex_;
    // Makes a repeated call, or one after the pool was emptied, harmless to the other entries.
    if (i == NotTracked || i >= inUse_.size() || inUse_[i] != &handle) return;
    inUse_[i] = inUse_.back();
    inUse_[i]->inUseIndex_ = i;
    inUse_.pop_back();
    // Must come last: when the handle is itself the last entry, the line that updates the moved
    // entry has just written i back into it.
    handle.inUseIndex_ = NotTracked;
}

void SceneObjectPool::Restore(SpawnHandle& handle) {
    Untrack(handle);
    Ref<engine::SceneObject> obj = handle.object_;
    if (!Usable(obj)) return;  // destroyed meanwhile: nothing to keep
    // With a maxCapacity of 2 and two idle entries the third copy is destroyed; with 0 no copy is
    // kept.
    if (state_ != State::Ready || !template_ || idle_.size() >= static_cast<std::size_t>(parameters_.maxCapacity)) {
        engine::Object::Destroy(obj);
        return;
    }
    obj->SetActive(false);
    if (!Usable(obj)) return;  // its OnDisable destroyed it
    // A root of the holder's scene stays where it is: taking it out of a long root list (and back in at the
    // next spawn) costs more than the tidiness is worth, and it lives and dies with the same scene.
    engine::SceneObject& holder = EnsureHolder();
    Ref<engine::Transform> t = obj->GetTransform();
    if (t->Parent().Get() || obj->GetScene() != holder.GetScene()) t->SetParent(holder.GetTransform().Get(), false);
    idle_.push_back(std::move(obj));
}

void SceneObjectPool::Discard(SpawnHandle& handle) {
    Untrack(handle);
    if (Usable(handle.object_)) engine::Object::Destroy(handle.object_);
}

}  // namespace vorn::pool
