#include "windows/PUIEventSystem.h"

#include <array>
#include <utility>
#include <vector>

#include "kernel/EventSystem.h"
#include "platform/rt/Exception.h"
#include "platform/ui/Root.h"
#include "windows/PUI.h"
#include "windows/PUIComponent.h"
#include "windows/PUIExtension.h"

template class VornGame::Singleton<VornGame::Loader::PUIEventSystem>;

namespace VornGame::Loader {

VORN_TYPE(PUIEventAttribute);
VORN_TYPE(PUIEvent);
VORN_TYPE(PUIEventSystem);

PUIEventSystem::~PUIEventSystem() = default;

void PUIEventSystem::Awake() {
    vorn::Ref<vorn::ui::Root> root = vorn::ui::Root::Inst();
    constexpr std::array<PUILayer, 4> order{PUILayer::Hidden, PUILayer::Low, PUILayer::Mid, PUILayer::High};
    std::vector<std::pair<std::string, vorn::Ref<vorn::ui::Component>>> made;
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto layer = vorn::MakeRef<vorn::ui::Component>();
        root->AddChildAt(layer, static_cast<int>(i));
        std::string name = vorn::rt::EnumName(order[i]);
        layer->SetSceneObjectName(name);
        // Sized once: nothing resizes the layers later.
        if (order[i] == PUILayer::Low)
            PUIExtension::MakeFullSafeArea(layer.Get());
        else
            layer->MakeFullScreen();
        made.emplace_back(std::move(name), std::move(layer));
    }
    for (auto& [name, layer] : made) _puiLayers.emplace(name, layer);
    CollectPUIEvents();
}

void PUIEventSystem::CollectPUIEvents() {
    _puiEvents.clear();
    EventSystem* eventSystem = EventSystem::Instance();
    if (eventSystem == nullptr) throw vorn::NullReferenceException("EventSystem is not added");
    for (const vorn::rt::Type* type : eventSystem->GetTypes(vorn::rt::TypeOf<PUIEventAttribute>())) {
        // Only the class's own attributes count; an inherited one registers nothing.
        const PUIEventAttribute* first = nullptr;
        for (const auto& attribute : type->OwnAttributes()) {
            first = dynamic_cast<const PUIEventAttribute*>(attribute.Get());
            if (first != nullptr) break;
        }
        if (first == nullptr) continue;
        vorn::Ref<PUIEvent> event = vorn::RefCast<PUIEvent>(type->Create());
        if (!_puiEvents.emplace(first->UIType(), event).second)
            throw vorn::ArgumentException("An item with the same key has already been added. Key: " + first->UIType());
    }
}

vorn::Ref<vorn::ui::Component> PUIEventSystem::GetLayer(PUILayer layer) const {
    const std::string name = vorn::rt::EnumName(layer);
    auto it = _puiLayers.find(name);
    if (it == _puiLayers.end())
        throw vorn::KeyNotFoundException("The given key '" + name + "' was not present in the dictionary.");
    return it->second;
}

vorn::Ref<PUIEvent> PUIEventSystem::FindEvent(const std::string& uiType) const {
    auto it = _puiEvents.find(uiType);
    if (it == _puiEvents.end())
        throw vorn::KeyNotFoundException("The given key '" + uiType + "' was not present in the dictionary.");
    if (it->second.Get() == nullptr)
        throw vorn::NullReferenceException("the class registered for " + uiType + " is not a PUIEvent");
    return it->second;
}

vorn::task::Task<vorn::Ref<PUI>> PUIEventSystem::OnCreate(vorn::Ref<PUIComponent> uiComponent, std::string uiType,
                                                          PUILayer uiLayer) {
    try {
        // The event stays alive while it builds, whatever happens to the registry.
        vorn::Ref<PUIEvent> event = FindEvent(uiType);
        vorn::task::Task<vorn::Ref<PUI>> building = event->OnCreate(std::move(uiComponent), uiLayer);
        vorn::Ref<PUI> ui = co_await std::move(building);
        co_return ui;
    } catch (...) {
        throw vorn::Exception(CreateErrorPrefix + uiType, std::current_exception());
    }
}

void PUIEventSystem::OnRemove(PUIComponent& uiComponent, const std::string& uiType) {
    try {
        vorn::Ref<PUIEvent> event = FindEvent(uiType);
        event->OnRemove(uiComponent);
    } catch (...) {
        throw vorn::Exception(RemoveErrorPrefix + uiType, std::current_exception());
    }
}

}  // namespace VornGame::Loader
