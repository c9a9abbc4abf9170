#pragma once
// The registry of window events by window type name and the four layers
// windows are placed in. Added after the toolkit's content scaling is set:
// Awake sizes the layers from the scale factor and the root at that moment.

#include <string>

#include <tsl/ordered_map.h>

#include "kernel/Singleton.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"
#include "platform/ui/Component.h"
#include "windows/PUIEvent.h"

namespace VornGame::Loader {

class PUIEventSystem : public Singleton<PUIEventSystem>, public ISingletonAwake {
    VORN_CLASS(PUIEventSystem, Singleton<PUIEventSystem>)
public:
    // Prefixes of the wrapped errors, followed directly by the window type name.
    static constexpr const char* CreateErrorPrefix = "on create pui error: ";
    static constexpr const char* RemoveErrorPrefix = "on remove pui error: ";

    PUIEventSystem() = default;
    ~PUIEventSystem() override;

    // Builds the layers, then collects the window events.
    void Awake() override;
    // Rebuilds the registry from the classes EventSystem lists under
    // PUIEventAttribute (own attributes only, the first one names the type).
    // ArgumentException when two classes name the same type.
    void CollectPUIEvents();
    // KeyNotFoundException for a value that is not a member.
    vorn::Ref<vorn::ui::Component> GetLayer(PUILayer layer) const;

    // Any failure, from the lookup to the event's task, fails the task with
    // CreateErrorPrefix + uiType and the caught error as inner error.
    vorn::task::Task<vorn::Ref<PUI>> OnCreate(vorn::Ref<PUIComponent> uiComponent, std::string uiType,
                                              PUILayer uiLayer);
    // Throws RemoveErrorPrefix + uiType with the caught error as inner error.
    void OnRemove(PUIComponent& uiComponent, const std::string& uiType);

private:
    // A class that carries the attribute without being a PUIEvent holds none.
    tsl::ordered_map<std::string, vorn::Ref<PUIEvent>> _puiEvents;
    tsl::ordered_map<std::string, vorn::Ref<vorn::ui::Component>> _puiLayers;
};

}  // namespace VornGame::Loader

extern template class VornGame::Singleton<VornGame::Loader::PUIEventSystem>;
