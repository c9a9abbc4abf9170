#include "windows/PUIComponent.h"

#include "kernel/EttScene.h"
#include "platform/rt/Exception.h"
#include "windows/PUIEventSystem.h"

namespace VornGame::Loader {

VORN_TYPE(PUIComponent).Attr<ComponentOfAttribute>(vorn::rt::TypeOf<EttScene>());

vorn::task::Task<vorn::Ref<PUI>> PUIComponentSystem::Create(vorn::Ref<PUIComponent> self, std::string uiType,
                                                            PUILayer uiLayer) {
    PUIEventSystem* events = PUIEventSystem::Instance();
    if (events == nullptr) throw vorn::NullReferenceException("PUIEventSystem is not added");
    vorn::Ref<PUI> ui = co_await events->OnCreate(self, uiType, uiLayer);
    if (self.Get() == nullptr) throw vorn::NullReferenceException("no PUIComponent to record window " + uiType);
    if (!self->UIs.emplace(uiType, ui).second)
        throw vorn::ArgumentException("An item with the same key has already been added. Key: " + uiType);
    co_return ui;
}

void PUIComponentSystem::Remove(PUIComponent& self, const std::string& uiType) {
    if (!self.UIs.contains(uiType)) return;
    PUIEventSystem* events = PUIEventSystem::Instance();
    if (events == nullptr) throw vorn::NullReferenceException("PUIEventSystem is not added");
    vorn::Ref<PUIComponent> hold(&self);
    events->OnRemove(self, uiType);
    // The event may have changed the record; take what is there now.
    auto it = self.UIs.find(uiType);
    if (it == self.UIs.end()) return;
    vorn::Ref<PUI> ui = it->second;
    self.UIs.erase(it);
    if (ui.Get() != nullptr) ui->Dispose();
}

vorn::Ref<PUI> PUIComponentSystem::Get(PUIComponent& self, const std::string& name) {
    auto it = self.UIs.find(name);
    return it == self.UIs.end() ? vorn::Ref<PUI>() : it->second;
}

}  // namespace VornGame::Loader
