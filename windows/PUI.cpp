/*
 * Keeps named child windows behind a PUI. Get looks in nameChildren first and otherwise wraps a
 * child of the View in a new PUI, which Add then records. Awake has to set the view and name
 * before Get can use them, and Destroy hands the recorded children to the shared detail helpers.
 */
#include "windows/PUI.h"

#include "platform/rt/Exception.h"
#include "windows/WindowModel.h"

namespace VornGame::Loader {

VORN_TYPE(PUI);
VORN_TYPE(PUISystem::PUIAwakeSystem);
VORN_TYPE(PUISystem::PUIDestroySystem);

void PUISystem::PUIAwakeSystem::Awake(PUI& self, std::string name, vorn::Ref<vorn::ui::Component> view) {
    // A pooled PUI keeps no named children of its earlier life.
    self.nameChildren.clear();
    self.SetView(std::move(view));
    self.SetName(std::move(name));
}

void PUISystem::PUIDestroySystem::Destroy(PUI& self) { detail::DisposeNamedChildren(self); }

void PUISystem::Add(PUI& self, PUI& ui) { detail::AddNamedChild(self, ui); }

void PUISystem::Remove(PUI& self, const std::string& name) { detail::RemoveNamedChild(self, name); }

vorn::Ref<PUI> PUISystem::Get(PUI& self, const std::string& name) {
    if (auto it = self.nameChildren.find(name); it != self.nameChildren.end()) return it->second;
    const vorn::Ref<vorn::ui::Component>& view = self.View();
    if (view.Get() == nullptr) throw vorn::NullReferenceException("PUI " + self.Name() + " has no view");
    vorn::Ref<vorn::ui::Object> child = view->GetChild(name);
    if (child.Get() == nullptr) return {};
    // RefCast gives none for an object of another type; a missing child has already returned
    // above, so none here means the wrong type.
    vorn::Ref<vorn::ui::Component> component = vorn::RefCast<vorn::ui::Component>(child);
    if (component.Get() == nullptr)
        throw vorn::InvalidCastException("Unable to cast object of type '" + child->GetType()->FullName() +
                                         "' to type '" + vorn::rt::TypeOf<vorn::ui::Component>()->FullName() + "'.");
    // Creating the child with (name, component) runs PUIAwakeSystem on it. Recording it afterwards
    // makes the next Get of this name return the same PUI.
    vorn::Ref<PUI> ui = self.AddChild<PUI, std::string, vorn::Ref<vorn::ui::Component>>(name, component);
    Add(self, *ui);
    return ui;
}

}  // namespace VornGame::Loader
