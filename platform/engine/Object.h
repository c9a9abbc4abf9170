#pragma once
// Engine objects: named, numbered, and destroyed explicitly. A destroyed
// object stays valid memory while referenced, but answers IsAlive() false, so
// a Ref to it compares equal to none; members that need the live object
// throw MissingReferenceException.

#include <string>
#include <vector>

#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace vorn::engine {

class SceneObject;
class Transform;

class Object : public RefCounted {
    VORN_CLASS(Object, RefCounted)
public:
    // Fields holding engine objects are references, never nested records (rt/FieldJson.h).
    using FieldsByReference = void;

    Object();
    explicit Object(std::string name);
    ~Object() override;

    // Readable after destruction.
    virtual const std::string& Name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    int InstanceID() const { return instanceID_; }
    bool IsAlive() const noexcept override { return alive_; }
    // "name (ShortTypeName)".
    std::string ToString() const;

    // Destroyed at the end of the current frame (deferred); none is ignored.
    static void Destroy(Object* obj);
    template <class T>
    static void Destroy(const Ref<T>& obj) {
        Destroy(static_cast<Object*>(obj.Get()));
    }
    // Destroyed now, with its callbacks.
    static void DestroyImmediate(Object* obj);
    template <class T>
    static void DestroyImmediate(const Ref<T>& obj) {
        DestroyImmediate(static_cast<Object*>(obj.Get()));
    }
    // The root of the object's hierarchy (a scene object, or the scene
    // object of a component) survives scene changes.
    static void DontDestroyOnLoad(Object* obj);
    template <class T>
    static void DontDestroyOnLoad(const Ref<T>& obj) {
        DontDestroyOnLoad(static_cast<Object*>(obj.Get()));
    }
    // A live copy of a scene object or template: hierarchy, transforms and
    // registered component fields are copied, and the name gets "(Clone)".
    // Placed under `parent`, else as a root of the active scene.
    static Ref<SceneObject> Instantiate(SceneObject* original, Transform* parent = nullptr);
    static Ref<SceneObject> Instantiate(const Ref<SceneObject>& original, Transform* parent = nullptr);

    // Every live component of the type (or derived) in the loaded scenes,
    // in hierarchy order; inactive objects only when asked for.
    static std::vector<Ref<Object>> FindObjectsOfType(const rt::Type* type, bool includeInactive = false);
    template <class T>
    static std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false) {
        std::vector<Ref<T>> out;
        for (auto& o : FindObjectsOfType(rt::TypeOf<T>(), includeInactive)) out.push_back(RefCast<T>(o));
        return out;
    }
    template <class T>
    static Ref<T> FindObjectOfType(bool includeInactive = false) {
        auto all = FindObjectsOfType(rt::TypeOf<T>(), includeInactive);
        return all.empty() ? Ref<T>() : RefCast<T>(all.front());
    }

    // Throws MissingReferenceException when destroyed.
    void ThrowIfDestroyed() const;
    bool IsDestroyPending() const { return destroyPending_; }

protected:
    // Runs the object's teardown (callbacks, detaching); the base marks it dead.
    virtual void DestroyNow();
    void MarkDead() { alive_ = false; }

private:
    friend struct EngineAccess;
    std::string name_;
    int instanceID_;
    bool alive_ = true;
    bool destroyPending_ = false;
};

}  // namespace vorn::engine
