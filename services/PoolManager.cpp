/*
 * Keeps idle copies of scene objects in lists by name and hands them out again in place of new
 * instances. CreateObject finds the template, takes a reusable entry off its list or instantiates
 * a copy, then places and activates it; Recycle stamps the time, parks and deactivates the object
 * and appends it to a list. The shared state is listedIn_, which points at the Pool holding the
 * entry and is null otherwise, so code that adds or drops an entry must update both sides. Update
 * runs the periodic sweep that drops dead and long-idle entries.
 */
#include "services/PoolManager.h"

#include <cmath>

#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"
#include "platform/rt/Time.h"
#include "services/ResManager.h"

// The header declares this instantiation extern, so one source file has to define it; without this
// line, users of the singleton may fail to link.
template class VornGame::Core::SceneSingleton<VornGame::Core::PoolManager>;

namespace VornGame::Core {

VORN_TYPE(PoolObject)
    .Field("poolName", &PoolObject::poolName)
    .Field("autoRecycle", &PoolObject::autoRecycle)
    .Field("unscaleTime", &PoolObject::unscaleTime)
    .Field("duration", &PoolObject::duration)
    .Field("stopAction", &PoolObject::stopAction)
    .Field("autoDestroy", &PoolObject::autoDestroy)
    .Field("destroyInterval", &PoolObject::destroyInterval)
    .Field("destroyStartTime", &PoolObject::destroyStartTime);
VORN_TYPE(PoolManager);

using vorn::Ref;
using vorn::engine::Object;
using vorn::engine::SceneObject;
using vorn::engine::Time;
using vorn::engine::Transform;

// PoolObject

void PoolObject::Recycle() { PoolManager::Instance()->Recycle(this); }

bool PoolObject::IsInPool() { return PoolManager::Instance()->Contains(this); }

void PoolObject::OnEnable() {
    if (autoRecycle) StartRoutine(Timer());
}

// Also reached from within Timer: its Recycle and Disable actions deactivate the object, so the
// routine is stopped while it is still executing its last step.
void PoolObject::OnDisable() { StopAllRoutines(); }

vorn::engine::Routine PoolObject::Timer() {
    if (unscaleTime)
        co_await vorn::engine::WaitSecondsRealtime(duration);
    else
        co_await vorn::engine::WaitSeconds(duration);
    // Read after the wait, so a stopAction changed while the timer runs still counts, whereas
    // duration and unscaleTime are fixed once the wait has begun.
    switch (stopAction) {
        case StopAction::Recycle:
            PoolManager::Instance()->Recycle(this);
            break;
        case StopAction::Disable:
            GetSceneObject()->SetActive(false);
            break;
        case StopAction::Destroy:
            Object::Destroy(GetSceneObject());
            break;
        case StopAction::Callback:
            break;
        default:
            // A value from content outside the enumeration: nothing happens, as for Callback.
            vorn::engine::Console::Warning(
                vorn::Format("PoolObject '{0}': unknown stop action {1}, treated as Callback", Name(),
                             static_cast<std::int32_t>(stopAction)));
            break;
    }
}

// PoolManager

namespace {

// Lands exactly on target when the remaining distance is at most maxDelta, so the result does not
// overshoot: from 9.99 towards 10 with a step of 0.02 it returns 10.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// The object of a listed entry when it can still be used: alive and not about to be destroyed.
SceneObject* UsableObject(const PoolObject& entry) {
    if (!entry.IsAlive() || entry.IsDestroyPending()) return nullptr;
    SceneObject* object = entry.OwnerObject();
    if (!object || !object->IsAlive() || object->IsDestroyPending()) return nullptr;
    return object;
}

}  // namespace

void PoolManager::Update() {
    _timer = MoveTowards(_timer, kCleanUpPeriod, Time::DeltaTime());
    if (_timer >= kCleanUpPeriod) {
        // Time beyond the period is dropped, not carried over: with frames of 0.3 s the pass comes
        // every 34 frames, or 10.2 s.
        _timer = 0;
        CleanUp();
    }
}

void PoolManager::OnDestroy() {
    // Entries may outlive the manager through other references, so their back pointers are cleared
    // before the pools they point at go away.
    for (auto& [name, pool] : _pools)
        for (auto& entry : pool.items) entry->listedIn_ = nullptr;
    for (auto& entry : _untracked.items) entry->listedIn_ = nullptr;
    _pools.clear();
    _untracked.items.clear();
    _originals.clear();
    groups_.clear();
    tempGroups_.clear();
    _poolTemp = nullptr;
}

// Scans from the oldest hand-back, and the first usable inactive entry decides. With now at 5.0,
// one stamped 4.8 is taken, while one stamped 4.95 ends the search with none and CreateObject
// instantiates a copy.
Ref<PoolObject> PoolManager::TakeIdle(Pool& pool) {
    const float now = Time::GameTime();
    auto& items = pool.items;
    for (std::size_t i = 0; i < items.size();) {
        PoolObject& entry = *items[i];
        SceneObject* object = UsableObject(entry);
        if (!object) {
            // Cleared before the erase, which may release the last reference to the entry. The
            // index stays put because the next entry slides into this slot.
            entry.listedIn_ = nullptr;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // An object activated again while listed is in use: it is passed over but stays listed.
        if (object->ActiveInHierarchy()) {
            ++i;
            continue;
        }
        // The list is in hand-back order: every later entry came back later still.
        if (!(now - entry.destroyStartTime > kReuseDelay)) break;
        Ref<PoolObject> taken = std::move(items[i]);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        taken->listedIn_ = nullptr;
        return taken;
    }
    return {};
}

Ref<SceneObject> PoolManager::CreateObject(PoolObject* original, bool active, Transform* parent,
                                           const std::string& poolName) {
    if (!original || !original->IsAlive()) return {};
    // Instantiate runs game code and original is read again afterwards for its poolName, so a
    // reference keeps it valid until then.
    Ref<PoolObject> hold(original);
    Ref<SceneObject> templateObject = original->GetSceneObject();
    const std::string key = templateObject->Name();
    // Creates the list on first use. Without it, Recycle would file the copies under _untracked,
    // which TakeIdle is not given.
    Pool& pool = _pools.try_emplace(key).first->second;

    Ref<SceneObject> object;
    Ref<PoolObject> copy = TakeIdle(pool);
    if (copy) {
        object = copy->GetSceneObject();
    } else {
        object = Object::Instantiate(templateObject);
        // Recycle finds the list by the object's name, so the copy must carry exactly the
        // template's name.
        object->SetName(key);
        // Its own wake-up may have destroyed it.
        if (!object->IsAlive()) return {};
        copy = object->GetComponent<PoolObject>();
    }
    // An empty poolName changes nothing, so a reused copy keeps the group it got from an earlier
    // call.
    if (!poolName.empty() && copy) copy->poolName = poolName;
    if (!parent) parent = GroupHolder(*PoolTemp().GetTransform(), original->poolName, tempGroups_);
    object->GetTransform()->SetParent(parent, true);
    // Done last, so that the OnEnable of a reused copy already sees its new parent and group.
    object->SetActive(active);
    return object;
}

Ref<SceneObject> PoolManager::CreateObject(const std::string& objName, bool active, Transform* parent,
                                           const std::string& poolName) {
    Ref<PoolObject> original;
    if (auto it = _originals.find(objName); it != _originals.end() && it->second) {
        original = it->second;
    } else {
        // First use of the name, or its template went (an empty template dies with its scene): resolve it again.
        original = ResManager::Instance()->Load<PoolObject>(objName);
        if (!original) {
            // Named objName, so its list key equals the requested name; a loaded template's copies
            // are listed under the template's own object name.
            auto object = vorn::MakeRef<SceneObject>(objName);
            original = object->AddComponent<PoolObject>();
        }
        // Replaces an entry whose template has died, which a plain insert would leave in place.
        _originals.insert_or_assign(objName, original);
    }
    return CreateObject(original.Get(), active, parent, poolName);
}

// Stops at the first match, which is enough because Recycle unlists an object before appending it
// again.
void PoolManager::Unlist(Pool& pool, PoolObject& obj) {
    auto& items = pool.items;
    // Usually the latest entry, or the oldest.
    for (std::size_t i = items.size(); i-- > 0;)
        if (items[i].Get() == &obj) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    obj.listedIn_ = nullptr;
}

void PoolManager::Recycle(PoolObject* obj) {
    if (!obj || !obj->IsAlive()) return;
    Ref<PoolObject> hold(obj);
    // Stamped anew on each call, together with the append below; TakeIdle's early stop depends on
    // the list being sorted by this time.
    obj->destroyStartTime = Time::GameTime();
    Ref<SceneObject> object = obj->GetSceneObject();
    object->GetTransform()->SetParent(GroupHolder(*GetTransform(), obj->poolName, groups_), true);
    object->SetActive(false);
    // Its OnDisable may have destroyed it.
    if (!obj->IsAlive()) return;

    // The list follows the object's current name; poolName only selects the holder it is parked
    // under.
    auto it = _pools.find(object->Name());
    Pool& target = it != _pools.end() ? it->second : _untracked;
    if (obj->listedIn_) {
        // The cast holds because listedIn_ is only ever set to a Pool's address or null. This list
        // can differ from target: an object filed in _untracked moves to a named list once a
        // template of that name has been used.
        auto* current = const_cast<Pool*>(static_cast<const Pool*>(obj->listedIn_));
        Unlist(*current, *obj);
    }
    // Listed once, at the end: the list stays in order of the last hand-back.
    target.items.push_back(hold);
    obj->listedIn_ = &target;
}

void PoolManager::Clear(const std::string& n) {
    auto it = _pools.find(n);
    if (it == _pools.end()) return;
    // Moved out first, so a call back into the pool during the loop cannot disturb the walk.
    auto items = std::move(it->second.items);
    it->second.items.clear();
    for (auto& entry : items) {
        entry->listedIn_ = nullptr;
        if (SceneObject* object = UsableObject(*entry)) Object::Destroy(object);
    }
}

bool PoolManager::Contains(const PoolObject* poolObject) const {
    // Compares addresses instead of searching the list. An object held in _untracked, or renamed
    // since it was listed, gives false.
    if (!poolObject || !poolObject->listedIn_) return false;
    auto it = _pools.find(poolObject->Name());
    return it != _pools.end() && poolObject->listedIn_ == &it->second;
}

std::size_t PoolManager::IdleCount(const std::string& n) const {
    auto it = _pools.find(n);
    // The raw list size: entries destroyed meanwhile count until TakeIdle or Sweep drops them.
    return it == _pools.end() ? 0 : it->second.items.size();
}

// Compacts the list in one pass and keeps its order, with kept as the next slot to fill. If B of
// {A, B, C} has expired, C moves to slot 1 and the last slot is erased.
void PoolManager::Sweep(Pool& pool, float now) {
    auto& items = pool.items;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        PoolObject& entry = *items[i];
        bool keep = false;
        if (SceneObject* object = UsableObject(entry)) {
            if (object->ActiveInHierarchy()) {
                keep = true;
            } else {
                const float idle = now - entry.destroyStartTime;
                // destroyInterval can only shorten the stay: with autoDestroy, 30 lets the object
                // go after 30 s, but 300 still means 120 s.
                if (idle > kMaxIdle || (entry.autoDestroy && idle > entry.destroyInterval))
                    Object::Destroy(object);
                else
                    keep = true;
            }
        }
        if (keep) {
            if (kept != i) items[kept] = std::move(items[i]);
            ++kept;
        } else {
            // The entry is still valid here, as its slot keeps the reference until a survivor is
            // moved over it or the tail is erased.
            entry.listedIn_ = nullptr;
        }
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

void PoolManager::CleanUp() {
    const float now = Time::GameTime();
    for (auto& [name, pool] : _pools) Sweep(pool, now);
    Sweep(_untracked, now);
}

Transform* PoolManager::GroupHolder(Transform& root, const std::string& poolName, Groups& cache) {
    if (poolName.empty()) return &root;
    if (auto it = cache.find(poolName); it != cache.end()) {
        Transform* holder = it->second.Get();
        // A cached holder counts only while it lives, sits under root and bears the name;
        // otherwise the children are searched and the cache entry is replaced.
        if (holder->IsAlive() && holder->Parent().Get() == &root && holder->Name() == poolName) return holder;
    }
    Ref<Transform> holder;
    for (int i = 0, n = root.ChildCount(); i < n; ++i) {
        Ref<Transform> child = root.GetChild(i);
        if (child->Name() == poolName) {
            holder = std::move(child);
            break;
        }
    }
    if (!holder) {
        auto object = vorn::MakeRef<SceneObject>(poolName);
        holder = object->GetTransform();
        holder->SetParent(&root, true);
    }
    cache.insert_or_assign(poolName, holder);
    // The cache entry keeps the holder referenced after the local Ref is gone.
    return holder.Get();
}

SceneObject& PoolManager::PoolTemp() {
    if (!_poolTemp) {
        _poolTemp = SceneObject::Find("PoolTemp");
        if (!_poolTemp) _poolTemp = vorn::MakeRef<SceneObject>("PoolTemp");
        // The cached groups were children of the previous holder, so they go with it.
        tempGroups_.clear();
    }
    return *_poolTemp;
}

// PoolMgrExternal

void PoolMgrExternal::Recycle(vorn::engine::Component* component) {
    if (!component) throw vorn::NullReferenceException("Recycle: the component is none");
    Recycle(component->GetSceneObject().Get());
}

void PoolMgrExternal::Recycle(SceneObject* object) {
    if (!object) throw vorn::NullReferenceException("Recycle: the scene object is none");
    Ref<PoolObject> poolObject = object->GetComponent<PoolObject>();
    // An added PoolObject has an empty poolName, so the object is parked directly under the
    // manager.
    if (!poolObject) poolObject = object->AddComponent<PoolObject>();
    PoolManager::Instance()->Recycle(poolObject.Get());
}

}  // namespace VornGame::Core
