#pragma once
// A component lives on one scene object; its name is the object's name.

#include <vector>

#include "platform/engine/Object.h"
#include "platform/rt/Event.h"

namespace vorn::engine {

// On a component class (VORN_TYPE(...).Attr<RequiredComponentAttribute>(TypeOf<Camera>())): adding the
// component, by code or from a description, first adds each listed type its object lacks. Inherited.
class RequiredComponentAttribute : public rt::Attribute {
    VORN_CLASS(RequiredComponentAttribute, rt::Attribute)
    explicit RequiredComponentAttribute(const rt::Type* a, const rt::Type* b = nullptr, const rt::Type* c = nullptr);
    bool AllowMultiple() const override { return true; }
    std::vector<const rt::Type*> types;
};

class Component : public Object {
    VORN_CLASS(Component, Object)
public:
    Component();
    ~Component() override;

    const std::string& Name() const override;
    void SetName(std::string name) override;

    // Both throw MissingReferenceException once the component is destroyed.
    Ref<SceneObject> GetSceneObject() const;
    Ref<Transform> GetTransform() const;
    // The owner without the liveness check (null before the component is attached).
    SceneObject* OwnerObject() const { return sceneObject_.Get(); }

    // Forwarded to the scene object.
    Ref<Component> GetComponent(const rt::Type* type) const;
    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const;

    // Raised once when the component is destroyed (also with its object).
    Event<>& OnDestroyed() { return onDestroyed_; }

protected:
    void DestroyNow() override;

private:
    friend class SceneObject;
    friend class Behaviour;
    friend struct EngineAccess;
    Ref<SceneObject> sceneObject_;
    bool isBehaviour_ = false;
    Event<> onDestroyed_;
};

}  // namespace vorn::engine

#include "platform/engine/SceneObject.h"
