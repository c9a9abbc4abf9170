#pragma once
// A pooled list: Create() takes one from ObjectPool, Dispose() clears it and
// gives it back.

#include <vector>

#include "kernel/ObjectPool.h"
#include "platform/rt/Exception.h"

namespace VornGame {

template <class T>
class ListComponent : public vorn::RefCounted, public std::vector<T> {
    VORN_CLASS(ListComponent, vorn::RefCounted)
public:
    ListComponent() = default;

    static vorn::Ref<ListComponent> Create() {
        ObjectPool* pool = ObjectPool::Instance();
        if (pool == nullptr) throw vorn::NullReferenceException("ObjectPool is not registered");
        return pool->Fetch<ListComponent>();
    }

    // Each list is disposed once by its user.
    void Dispose() {
        this->clear();
        if (ObjectPool* pool = ObjectPool::Instance()) pool->Recycle(this);
    }
};

}  // namespace VornGame
