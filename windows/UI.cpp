/*
 * Ties a UI entity to a scene object for the entity's life. Awake checks and records the object,
 * Destroy takes it down together with the named children, and Get turns descendants of the object
 * into child UIs on demand, keeping them in nameChildren so that later calls return the same one.
 */
#include "windows/UI.h"

#include "platform/engine/Layers.h"
#include "platform/rt/Exception.h"
#include "windows/LayerNames.h"
#include "windows/WindowModel.h"

namespace VornGame::Loader {

VORN_TYPE(UI).Attr<ChildOfAttribute>();
VORN_TYPE(UISystem::UIAwakeSystem);
VORN_TYPE(UISystem::UIDestroySystem);

void UISystem::UIAwakeSystem::Awake(UI& self, std::string name, vorn::Ref<vorn::engine::SceneObject> sceneObject) {
    // A pooled UI keeps no named children of its earlier life.
    self.nameChildren.clear();
    // Both checks come before the setters, so a failed wake records neither the object nor the
    // name.
    if (!sceneObject) throw vorn::NullReferenceException("UI " + name + ": no live scene object");
    // Without the layer the object would be given layer -1.
    const int layer = LayerNames::GetLayerInt(LayerNames::UI);
    if (layer < 0) throw vorn::InvalidOperationException("the engine has no layer named \"UI\"");
    sceneObject->SetLayer(layer);
    self.SetSceneObject(std::move(sceneObject));
    self.SetName(std::move(name));
}

void UISystem::UIDestroySystem::Destroy(UI& self) {
    // Children go first, while the object they were found under has not yet been destroyed.
    detail::DisposeNamedChildren(self);
    vorn::engine::Object::Destroy(self.SceneObject());
    self.nameChildren.clear();
}

void UISystem::SetAsFirstSibling(UI& self) {
    if (!self.SceneObject()) throw vorn::NullReferenceException("UI " + self.Name() + " has no live scene object");
    self.SceneObject()->GetTransform()->SetAsFirstSibling();
}

void UISystem::Add(UI& self, UI& ui) { detail::AddNamedChild(self, ui); }

void UISystem::Remove(UI& self, const std::string& name) { detail::RemoveNamedChild(self, name); }

vorn::Ref<UI> UISystem::Get(UI& self, const std::string& name) {
    if (auto it = self.nameChildren.find(name); it != self.nameChildren.end()) return it->second;
    if (self.SceneObject().Get() == nullptr)
        throw vorn::NullReferenceException("UI " + self.Name() + " has no scene object");
    vorn::Ref<vorn::engine::Transform> found = self.SceneObject()->GetTransform()->Find(name);
    if (!found) return {};
    vorn::Ref<vorn::engine::SceneObject> child = found->GetSceneObject();
    if (!child) return {};
    vorn::Ref<UI> ui = self.AddChild<UI, std::string, vorn::Ref<vorn::engine::SceneObject>>(name, child);
    // Awake has set the child's name to the text asked for, and Add uses that name as key.
    // Get(\"Panel/Close\") thus stores \"Panel/Close\", and the next such call returns from the
    // map without searching the transforms.
    Add(self, *ui);
    return ui;
}

}  // namespace VornGame::Loader
