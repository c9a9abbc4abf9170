#pragma once
// A retained-UI window in the entity tree: the UI entity owns the window's root scene object (disposing the UI
// destroys it) and keeps named child windows found below it. Awake puts the object on the engine layer "UI".

#include <string>

#include <tsl/ordered_map.h>

#include "kernel/Entity.h"
#include "kernel/EntitySystems.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Ref.h"

namespace VornGame::Loader {

class UI final : public Entity, public IAwake2<std::string, vorn::Ref<vorn::engine::SceneObject>>, public IDestroy {
    VORN_CLASS(UI, Entity)
public:
    UI() = default;

    const vorn::Ref<vorn::engine::SceneObject>& SceneObject() const { return sceneObject_; }
    void SetSceneObject(vorn::Ref<vorn::engine::SceneObject> value) { sceneObject_ = std::move(value); }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Named child windows, filled on demand by UISystem::Get.
    tsl::ordered_map<std::string, vorn::Ref<UI>> nameChildren;

private:
    vorn::Ref<vorn::engine::SceneObject> sceneObject_;
    std::string name_;
};

class UISystem {
public:
    UISystem() = delete;

    // Run when a UI is created with (name, scene object): clears the named children, puts that object (not
    // its children) on the "UI" layer and records both. NullReferenceException for no live object;
    // InvalidOperationException when the engine has no "UI" layer.
    class UIAwakeSystem : public AwakeSystem<UI, std::string, vorn::Ref<vorn::engine::SceneObject>> {
        VORN_CLASS(UIAwakeSystem, AwakeSystem<UI, std::string, vorn::Ref<vorn::engine::SceneObject>>)
    protected:
        void Awake(UI& self, std::string name, vorn::Ref<vorn::engine::SceneObject> sceneObject) override;
    };
    // Disposes the named children and destroys the scene object.
    class UIDestroySystem : public DestroySystem<UI> {
        VORN_CLASS(UIDestroySystem, DestroySystem<UI>)
    protected:
        void Destroy(UI& self) override;
    };

    // Moves the window's object first among its siblings (drawn beneath them).
    static void SetAsFirstSibling(UI& self);
    // ArgumentException when a child of that name is registered already.
    static void Add(UI& self, UI& ui);
    // Removes and disposes the named child; an unknown name does nothing.
    static void Remove(UI& self, const std::string& name);
    // The named child window, made on first use from the descendant of the window's object at that name or
    // '/'-separated path (registered under the whole text); none when there is no live one.
    static vorn::Ref<UI> Get(UI& self, const std::string& name);
};

}  // namespace VornGame::Loader
