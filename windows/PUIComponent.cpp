/*
 * Opens and closes windows in two steps: the window event, reached through the PUIEventSystem
 * singleton, does the toolkit work, and a detail helper updates the UIs map. Create records the
 * window only after the event's task has ended, and Remove drops the record only after the event
 * has run.
 */
#include "windows/PUIComponent.h"

#include "kernel/EttScene.h"
#include "platform/rt/Exception.h"
#include "windows/PUIEventSystem.h"
#include "windows/WindowModel.h"

namespace VornGame::Loader {

VORN_TYPE(PUIComponent).Attr<ComponentOfAttribute>(vorn::rt::TypeOf<EttScene>());

vorn::task::Task<vorn::Ref<PUI>> PUIComponentSystem::Create(vorn::Ref<PUIComponent> self, std::string uiType,
                                                            PUILayer uiLayer) {
    PUIEventSystem* events = PUIEventSystem::Instance();
    if (events == nullptr) throw vorn::NullReferenceException("PUIEventSystem is not added");
    // self and uiType are passed as copies because both are needed again after the await.
    vorn::Ref<PUI> ui = co_await events->OnCreate(self, uiType, uiLayer);
    // A second window of an open type is left as it is: its view is the window event's to remove.
    detail::RecordWindow(self.Get(), uiType, ui, false);
    co_return ui;
}

void PUIComponentSystem::Remove(PUIComponent& self, const std::string& uiType) {
    if (!self.UIs.contains(uiType)) return;
    PUIEventSystem* events = PUIEventSystem::Instance();
    if (events == nullptr) throw vorn::NullReferenceException("PUIEventSystem is not added");
    // The event runs code that could release the component, so this reference keeps self alive
    // until ForgetWindow is done.
    vorn::Ref<PUIComponent> hold(&self);
    events->OnRemove(self, uiType);
    detail::ForgetWindow(self, uiType);
}

vorn::Ref<PUI> PUIComponentSystem::Get(PUIComponent& self, const std::string& name) {
    auto it = self.UIs.find(name);
    return it == self.UIs.end() ? vorn::Ref<PUI>() : it->second;
}

}  // namespace VornGame::Loader
