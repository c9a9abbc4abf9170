/*
 * Keeps the window events and layer roots of the component that serves as Instance. Waking makes a
 * component current and collects its events; OnCreate and OnRemove then look up the event by type
 * name and run it through the shared window model, which wraps failures.
 */
#include "windows/UIEventComponent.h"

#include <string>

#include "kernel/EttScene.h"
#include "platform/engine/Engine.h"
#include "windows/WindowModel.h"

namespace VornGame::Loader {

VORN_TYPE(UIEventComponent).Attr<ComponentOfAttribute>(vorn::rt::TypeOf<EttScene>());
VORN_TYPE(UIEventComponentSystem::UIEventComponentAwakeSystem);
VORN_TYPE(UIEventComponentSystem::UIEventComponentDestroySystem);
VORN_TYPE(UIEventAttribute);
VORN_TYPE(AUIEvent);

UIEventComponent* UIEventComponent::Instance = nullptr;

namespace {
// Clears the static pointer on an engine reset, so it does not carry over to the next run.
const vorn::engine::ResetHook resetInstance([] { UIEventComponent::Instance = nullptr; });
}  // namespace

void UIEventComponentSystem::UIEventComponentAwakeSystem::Awake(UIEventComponent& self) {
    UIEventComponent::Instance = &self;
    // A component from the pool still holds the entries of its earlier life.
    self.UILayers.clear();
    self.PUILayers.clear();
    // The collection empties UIEvents itself, which is why that map is not cleared above.
    detail::CollectWindowEvents<UIEventAttribute, AUIEvent>(self.UIEvents);
}

void UIEventComponentSystem::UIEventComponentDestroySystem::Destroy(UIEventComponent& self) {
    // A disposed component must not keep serving windows (nor be pointed at once freed).
    if (UIEventComponent::Instance == &self) UIEventComponent::Instance = nullptr;
    self.UIEvents.clear();
    self.UILayers.clear();
    self.PUILayers.clear();
}

vorn::Ref<vorn::engine::Transform> UIEventComponentSystem::GetLayer(UIEventComponent& self, int layer) {
    auto it = self.UILayers.find(layer);
    // A plain lookup that adds nothing: with roots under 0 and 10, asking for 20 throws and the
    // map keeps two entries.
    if (it == self.UILayers.end()) detail::ThrowMissingKey(std::to_string(layer));
    return it->second;
}

vorn::task::Task<vorn::Ref<UI>> UIEventComponentSystem::OnCreate(UIEventComponent* self,
                                                                 vorn::Ref<UIComponent> uiComponent, std::string uiType,
                                                                 UILayer uiLayer) {
    // A null component becomes a null registry, which the lookup rejects inside the guarded part.
    // For type \"Bag\" the task then fails with \"on create ui error: Bag\".
    return detail::CreateThroughEvent<UI>(self != nullptr ? &self->UIEvents : nullptr, CreateErrorPrefix,
                                          std::move(uiComponent), std::move(uiType), uiLayer);
}

void UIEventComponentSystem::OnRemove(UIEventComponent* self, UIComponent& uiComponent, const std::string& uiType) {
    detail::RemoveThroughEvent(self != nullptr ? &self->UIEvents : nullptr, RemoveErrorPrefix, uiComponent, uiType);
}

}  // namespace VornGame::Loader
