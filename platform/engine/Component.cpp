/*
 * Forwards a component's name and lookups to its scene object and carries out its destruction. The
 * lookups go through GetSceneObject, so its liveness check covers them too. Name and SetName skip
 * that check and fall back to the component's own name while no owner is set.
 */
#include "platform/engine/Component.h"

#include <algorithm>

#include "platform/engine/EngineInternal.h"

VORN_TYPE(vorn::engine::Component);
VORN_TYPE(vorn::engine::RequiredComponentAttribute);

namespace vorn::engine {

RequiredComponentAttribute::RequiredComponentAttribute(const rt::Type* a, const rt::Type* b, const rt::Type* c) {
    for (const rt::Type* t : {a, b, c})
        if (t) types.push_back(t);
}

Component::Component() = default;
Component::~Component() = default;

const std::string& Component::Name() const { return sceneObject_ ? sceneObject_->Name() : Object::Name(); }

void Component::SetName(std::string name) {
    if (sceneObject_.Get())
        sceneObject_->SetName(std::move(name));
    else
        Object::SetName(std::move(name));
}

Ref<SceneObject> Component::GetSceneObject() const {
    ThrowIfDestroyed();
    return sceneObject_;
}

Ref<Transform> Component::GetTransform() const { return GetSceneObject()->GetTransform(); }

Ref<Component> Component::GetComponent(const rt::Type* type) const { return GetSceneObject()->GetComponent(type); }

void Component::DestroyNow() {
    if (!IsAlive()) return;
    // Erasing the list entry may drop the last other reference, so this one keeps the object valid
    // until the method returns.
    Ref<Component> self(this);
    if (auto* o = sceneObject_.Get()) {
        auto& list = o->components_;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    }
    // Dead before the handlers run: one that re-enters DestroyNow returns at the first check.
    MarkDead();
    Guarded([&] { onDestroyed_.Raise(); });
    EngineAccess::ReleaseReferences(*this);
}

}  // namespace vorn::engine
