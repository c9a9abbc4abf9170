/*
 * Keeps recycled objects in one first-in, first-out queue per exact runtime type so that later
 * fetches can reuse them. Recycle fills a queue and FetchQueued drains it, and both update queued_
 * so that it lists exactly the waiting objects. Fetch creates a new object only when nothing
 * waits.
 */
#include "kernel/ObjectPool.h"

template class VornGame::Singleton<VornGame::ObjectPool>;

namespace VornGame {

VORN_TYPE(ObjectPool);

ObjectPool::~ObjectPool() {
    for (auto& slot : pool) delete slot.value;
}

vorn::Ref<vorn::RefCounted> ObjectPool::FetchQueued(const vorn::rt::Type* type) {
    Queue** q = pool.Find(type);
    if (q == nullptr || (*q)->items.empty()) return {};
    vorn::Ref<vorn::RefCounted> o = (*q)->items.pop();
    // Without this erase, Recycle would take the object for a queued one and ignore it from then
    // on.
    queued_.Erase(o.Get());
    return o;
}

vorn::Ref<vorn::RefCounted> ObjectPool::Fetch(const vorn::rt::Type* type) {
    if (type == nullptr) throw vorn::ArgumentNullException("type");
    if (vorn::Ref<vorn::RefCounted> o = FetchQueued(type); o.Get()) return o;
    return type->Create();
}

void ObjectPool::Recycle(vorn::RefCounted* obj) {
    if (obj == nullptr) return;
    if (queued_.Contains(obj)) return;
    const vorn::rt::Type* type = obj->GetType();
    Queue** found = pool.Find(type);
    Queue* q;
    if (found != nullptr) {
        q = *found;
    } else {
        q = new Queue();
        pool.Insert(type, q);
    }
    // Tested before the push, so a queue can reach 1001 objects: at 1000 one more enters, at 1001
    // the object is not kept.
    if (q->items.size() > MaxPerType) return;
    q->items.push(vorn::Ref<vorn::RefCounted>(obj));
    queued_.Insert(obj, true);
}

size_t ObjectPool::Count(const vorn::rt::Type* type) const {
    Queue* const* q = pool.Find(type);
    return q ? (*q)->items.size() : 0;
}

}  // namespace VornGame
