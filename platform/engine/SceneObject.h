#pragma once
// A scene object: a named node of a scene's hierarchy carrying components.
// Its first component is always its Transform (or RectTransform).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/rt/Event.h"

namespace vorn::engine {

class Scene;

class SceneObject : public Object {
    VORN_CLASS(SceneObject, Object)
public:
    using Match = std::function<bool(const Component*)>;

    // A new root object of the active scene, active, with a Transform.
    SceneObject();
    explicit SceneObject(std::string name);
    // With a RectTransform instead of a Transform when `rectTransform`.
    SceneObject(std::string name, bool rectTransform);
    ~SceneObject() override;

    Ref<Transform> GetTransform() const;

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);

    int Layer() const { return layer_; }
    // ArgumentOutOfRangeException outside 0..31 (the layer stays).
    void SetLayer(int layer);
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // The owning scene (none for templates).
    Ref<Scene> GetScene() const;
    // Whether DontDestroyOnLoad moved its hierarchy to the survivors' scene.
    bool SurvivesSceneChanges() const;
    // Built-in templates never wake and belong to no scene.
    bool IsTemplate() const { return dormant_; }

    // Adds a component by runtime type (created through the type registry),
    // after the components its RequiredComponentAttribute lists that the
    // object lacks. Throws ArgumentException when the type is not a creatable
    // component, InvalidOperationException when a required one cannot be made.
    Ref<Component> AddComponent(const rt::Type* type);
    template <class T>
    Ref<T> AddComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        return RefCast<T>(AddComponentInstance(AdoptRef<Component>(new T())));
    }

    // Exact type or derived (first in component order), else none.
    Ref<Component> GetComponent(const rt::Type* type) const;
    template <class T>
    Ref<T> GetComponent() const {
        for (auto& c : LiveComponents())
            if (auto* p = dynamic_cast<T*>(c.Get())) return Ref<T>(p);
        return {};
    }
    std::vector<Ref<Component>> GetComponents(const rt::Type* type) const;
    // Components by index (the transform is 0), for walks that must not allocate.
    int ComponentCount() const { return static_cast<int>(LiveComponents().size()); }
    // ArgumentOutOfRangeException outside 0..ComponentCount()-1.
    Ref<Component> GetComponentAtIndex(int index) const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        std::vector<Ref<T>> out;
        for (auto& c : LiveComponents())
            if (auto* p = dynamic_cast<T*>(c.Get())) out.emplace_back(p);
        return out;
    }
    // This object, then its children depth first; inactive ones only when asked.
    Ref<Component> GetComponentInChildren(const rt::Type* type, bool includeInactive = false) const;
    std::vector<Ref<Component>> GetComponentsInChildren(const rt::Type* type, bool includeInactive = false) const;
    // This object, then its parents.
    Ref<Component> GetComponentInParent(const rt::Type* type, bool includeInactive = false) const;
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        return RefCast<T>(GetComponentInChildren(rt::TypeOf<T>(), includeInactive, Match(&IsA<T>)));
    }
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Ref<T>> out;
        for (auto& c : GetComponentsInChildren(rt::TypeOf<T>(), includeInactive, Match(&IsA<T>)))
            out.push_back(StaticRefCast<T>(c));
        return out;
    }
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const {
        return RefCast<T>(GetComponentInParent(rt::TypeOf<T>(), includeInactive, Match(&IsA<T>)));
    }

    // An active object by name, or by path from a root ("Canvas/Panel"), in
    // the loaded scenes; none when there is none.
    static Ref<SceneObject> Find(std::string_view nameOrPath);

    // Raised once when the object is destroyed, after its components.
    Event<>& OnDestroyed() { return onDestroyed_; }

protected:
    void DestroyNow() override;

private:
    friend class Component;
    friend class Transform;
    friend struct EngineAccess;
    struct DormantTag {};
    // A dormant object (template, or an object being built) in no scene.
    SceneObject(std::string name, bool rectTransform, DormantTag);

    template <class T>
    static bool IsA(const Component* c) {
        return dynamic_cast<const T*>(c) != nullptr;
    }
    Ref<Component> GetComponentInChildren(const rt::Type* type, bool includeInactive, Match match) const;
    std::vector<Ref<Component>> GetComponentsInChildren(const rt::Type* type, bool includeInactive, Match match) const;
    Ref<Component> GetComponentInParent(const rt::Type* type, bool includeInactive, Match match) const;

    void Init(bool rectTransform);
    // Throws when destroyed; the components as they stand.
    const std::vector<Ref<Component>>& LiveComponents() const;
    Ref<Component> AddComponentInstance(Ref<Component> component);
    void AddRequiredFor(const rt::Type& type);
    void ReplaceTransform(Ref<Transform> replacement);

    std::vector<Ref<Component>> components_;
    Transform* transform_ = nullptr;
    // Kept by roots only (EngineAccess::SceneOf); a child's is left as it was.
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    bool dormant_ = false;
    bool destroying_ = false;
    int layer_ = 0;
    std::string tag_ = "Untagged";
    Event<> onDestroyed_;
};

template <class T>
Ref<T> Component::GetComponent() const {
    return GetSceneObject()->GetComponent<T>();
}
template <class T>
std::vector<Ref<T>> Component::GetComponents() const {
    return GetSceneObject()->GetComponents<T>();
}
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
    return GetSceneObject()->GetComponentInChildren<T>(includeInactive);
}
template <class T>
Ref<T> Component::GetComponentInParent(bool includeInactive) const {
    return GetSceneObject()->GetComponentInParent<T>(includeInactive);
}

}  // namespace vorn::engine

// Most users of scene objects need their transforms.
#include "platform/engine/Transform.h"
