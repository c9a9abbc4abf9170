/*
 * Sets up the window layers and routes the creation and removal of windows to the event registered
 * for their type. Awake fills _puiLayers and then _puiEvents. GetLayer reads the first, while
 * OnCreate and OnRemove hand the second to shared detail helpers together with their error prefix.
 */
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
#include "windows/WindowModel.h"

template class VornGame::Singleton<VornGame::Loader::PUIEventSystem>;

namespace VornGame::Loader {

VORN_TYPE(PUIEventAttribute);
VORN_TYPE(PUIEvent);
VORN_TYPE(PUIEventSystem);

PUIEventSystem::~PUIEventSystem() = default;

void PUIEventSystem::Awake() {
    vorn::Ref<vorn::ui::Root> root = vorn::ui::Root::Inst();
    // The position in this array becomes the child index under the root: Hidden goes in at 0 and
    // High at 3, which puts High on top.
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
    // The map is filled after the loop, so an exception while a layer is being built leaves no
    // partial set in it.
    for (auto& [name, layer] : made) _puiLayers.emplace(name, layer);
    CollectPUIEvents();
}

void PUIEventSystem::CollectPUIEvents() { detail::CollectWindowEvents<PUIEventAttribute, PUIEvent>(_puiEvents); }

vorn::Ref<vorn::ui::Component> PUIEventSystem::GetLayer(PUILayer layer) const {
    const std::string name = vorn::rt::EnumName(layer);
    auto it = _puiLayers.find(name);
    // ThrowMissingKey must not return, since the next line reads through the iterator.
    // PUILayer::Mid, for example, is looked up as "Mid".
    if (it == _puiLayers.end()) detail::ThrowMissingKey(name);
    return it->second;
}

vorn::task::Task<vorn::Ref<PUI>> PUIEventSystem::OnCreate(vorn::Ref<PUIComponent> uiComponent, std::string uiType,
                                                          PUILayer uiLayer) {
    // The registry goes in by address, so the helper works on the live map and not on a copy.
    return detail::CreateThroughEvent<PUI>(&_puiEvents, CreateErrorPrefix, std::move(uiComponent), std::move(uiType),
                                           uiLayer);
}

void PUIEventSystem::OnRemove(PUIComponent& uiComponent, const std::string& uiType) {
    detail::RemoveThroughEvent(&_puiEvents, RemoveErrorPrefix, uiComponent, uiType);
}

}  // namespace VornGame::Loader
