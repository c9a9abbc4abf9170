/*
 * Opens and closes windows by handing the work to the current UIEventComponent, and keeps the open
 * ones in UIs by type name. A window is recorded only after its event has built it, and forgotten
 * only after its event has removed it.
 */
#include "windows/UIComponent.h"

#include "kernel/EttScene.h"
#include "windows/UIEventComponent.h"
#include "windows/WindowModel.h"

namespace VornGame::Loader {

VORN_TYPE(UIComponent).Attr<ComponentOfAttribute>(vorn::rt::TypeOf<EttScene>());

vorn::task::Task<vorn::Ref<UI>> UIComponentSystem::Create(vorn::Ref<UIComponent> self, std::string uiType,
                                                          UILayer uiLayer) {
    vorn::Ref<UIEventComponent> events(UIEventComponent::Instance);
    vorn::Ref<UI> ui = co_await UIEventComponentSystem::OnCreate(events.Get(), self, uiType, uiLayer);
    detail::RecordWindow(self.Get(), uiType, ui, true);
    co_return ui;
}

void UIComponentSystem::Remove(UIComponent& self, const std::string& uiType) {
    if (!self.UIs.contains(uiType)) return;
    // The event runs game code, which might release the component; this reference keeps it valid
    // for ForgetWindow.
    vorn::Ref<UIComponent> hold(&self);
    vorn::Ref<UIEventComponent> events(UIEventComponent::Instance);
    UIEventComponentSystem::OnRemove(events.Get(), self, uiType);
    detail::ForgetWindow(self, uiType);
}

vorn::Ref<UI> UIComponentSystem::Get(UIComponent& self, const std::string& name) {
    auto it = self.UIs.find(name);
    return it == self.UIs.end() ? vorn::Ref<UI>() : it->second;
}

}  // namespace VornGame::Loader
