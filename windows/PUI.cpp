#include "windows/PUI.h"

#include <vector>

#include "platform/rt/Exception.h"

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

void PUISystem::PUIDestroySystem::Destroy(PUI& self) {
    std::vector<vorn::Ref<PUI>> children;
    children.reserve(self.nameChildren.size());
    for (const auto& [name, child] : self.nameChildren) children.push_back(child);
    for (const auto& child : children) child->Dispose();
    self.nameChildren.clear();
}

void PUISystem::Add(PUI& self, PUI& ui) {
    if (!self.nameChildren.emplace(ui.Name(), vorn::Ref<PUI>(&ui)).second)
        throw vorn::ArgumentException("An item with the same key has already been added. Key: " + ui.Name());
}

void PUISystem::Remove(PUI& self, const std::string& name) {
    auto it = self.nameChildren.find(name);
    if (it == self.nameChildren.end()) return;
    vorn::Ref<PUI> child = it->second;
    self.nameChildren.erase(it);
    child->Dispose();
}

vorn::Ref<PUI> PUISystem::Get(PUI& self, const std::string& name) {
    if (auto it = self.nameChildren.find(name); it != self.nameChildren.end()) return it->second;
    const vorn::Ref<vorn::ui::Component>& view = self.View();
    if (view.Get() == nullptr) throw vorn::NullReferenceException("PUI " + self.Name() + " has no view");
    vorn::Ref<vorn::ui::Object> child = view->GetChild(name);
    if (child.Get() == nullptr) return {};
    vorn::Ref<vorn::ui::Component> component = vorn::RefCast<vorn::ui::Component>(child);
    if (component.Get() == nullptr)
        throw vorn::InvalidCastException("Unable to cast object of type '" + child->GetType()->FullName() +
                                         "' to type '" + vorn::rt::TypeOf<vorn::ui::Component>()->FullName() + "'.");
    vorn::Ref<PUI> ui = self.AddChild<PUI, std::string, vorn::Ref<vorn::ui::Component>>(name, component);
    Add(self, *ui);
    return ui;
}

}  // namespace VornGame::Loader
