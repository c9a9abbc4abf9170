/*
 * Gives engine objects their name, number and liveness, and two ways to be destroyed. Destroy
 * marks and queues the object, while DestroyImmediate runs the virtual DestroyNow at once, even
 * for an object already queued.
 */
#include "platform/engine/Object.h"

#include "platform/engine/EngineInternal.h"
#include "platform/rt/Exception.h"

VORN_TYPE(vorn::engine::Object);

namespace vorn::engine {
namespace {
int NextInstanceID() {
    static int next = 0;
    return ++next;
}
}  // namespace

Object::Object() : Object(std::string()) {}
Object::Object(std::string name) : name_(std::move(name)), instanceID_(NextInstanceID()) {}
Object::~Object() = default;

std::string Object::ToString() const { return Name() + " (" + GetType()->Name() + ")"; }

void Object::ThrowIfDestroyed() const {
    if (!alive_)
        throw MissingReferenceException("The " + GetType()->Name() + " '" + Name() +
                                        "' has been destroyed but is still being accessed.");
}

void Object::DestroyNow() { alive_ = false; }

void Object::Destroy(Object* obj) {
    // The pending mark keeps an object from being queued twice.
    if (!obj || !obj->alive_ || obj->destroyPending_) return;
    obj->destroyPending_ = true;
    registry::QueueDestroy(obj);
}

void Object::DestroyImmediate(Object* obj) {
    if (!obj || !obj->alive_) return;
    // Teardown may drop the last other reference; this one keeps the memory valid until DestroyNow
    // returns.
    Ref<Object> hold(obj);
    obj->DestroyNow();
}

}  // namespace vorn::engine
