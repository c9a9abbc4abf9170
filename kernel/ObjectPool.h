#pragma once
// Objects reused by exact runtime type: the entity maps and sets, pooled
// entities and the task lists of event publication.

#include <cstdint>

#include "kernel/FifoRing.h"
#include "kernel/FlatMap.h"
#include "kernel/Singleton.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame {

class ObjectPool : public Singleton<ObjectPool> {
    VORN_CLASS(ObjectPool, Singleton<ObjectPool>)
public:
    // An object is queued while its type's queue holds this many or fewer.
    static constexpr size_t MaxPerType = 1000;

    ObjectPool() = default;
    ~ObjectPool() override;

    // The oldest queued object of the type, or a new one from its parameterless
    // constructor. Nothing is reset.
    vorn::Ref<vorn::RefCounted> Fetch(const vorn::rt::Type* type);
    template <class T>
    vorn::Ref<T> Fetch() {
        if (vorn::Ref<vorn::RefCounted> o = FetchQueued(vorn::rt::TypeOf<T>()); o.Get())
            return vorn::StaticRefCast<T>(o);
        return vorn::AdoptRef(new T());
    }

    // Hands the object to the pool under its runtime type. A second recycle of
    // an object that is still queued does nothing: a pooled object must never
    // come back out to two owners.
    void Recycle(vorn::RefCounted* obj);

    // The oldest queued object of the type, or null; nothing is created.
    vorn::Ref<vorn::RefCounted> FetchQueued(const vorn::rt::Type* type);

    // Number of objects queued for the type.
    size_t Count(const vorn::rt::Type* type) const;

private:
    struct Queue {
        FifoRing<vorn::Ref<vorn::RefCounted>> items;
    };

    FlatMap<const vorn::rt::Type*, Queue*> pool;
    // Every object currently queued, to refuse a second recycle.
    FlatMap<const vorn::RefCounted*, bool> queued_;
};

}  // namespace VornGame

extern template class VornGame::Singleton<VornGame::ObjectPool>;
