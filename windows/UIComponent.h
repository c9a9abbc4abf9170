#pragma once
// The open retained-UI windows of a scene, by window type name, and the operations that open and close them
// through their window events (the registry of UIEventComponent::Instance).

#include <string>

#include <tsl/ordered_map.h>

#include "kernel/Entity.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"
#include "windows/UI.h"
#include "windows/UIEvent.h"

namespace VornGame::Loader {

// A component of a scene (EttScene).
class UIComponent : public Entity, public IAwake {
    VORN_CLASS(UIComponent, Entity)
public:
    UIComponent() = default;

    tsl::ordered_map<std::string, vorn::Ref<UI>> UIs;
};

class UIComponentSystem {
public:
    UIComponentSystem() = delete;

    // Opens the window through UIEventComponent::Instance and records it under uiType. Fails the task (never
    // throws): the wrapped creation error ("on create ui error: " + uiType), also when no UIEventComponent is
    // there; NullReferenceException when there is no component to record in; ArgumentException when uiType
    // is open already, after disposing the second window (which destroys its object).
    static vorn::task::Task<vorn::Ref<UI>> Create(vorn::Ref<UIComponent> self, std::string uiType, UILayer uiLayer);
    // When open: the event's removal (its wrapped error propagates and leaves the window recorded), then the
    // record goes and the UI is disposed.
    static void Remove(UIComponent& self, const std::string& uiType);
    // The open window of that type, or none.
    static vorn::Ref<UI> Get(UIComponent& self, const std::string& name);
};

}  // namespace VornGame::Loader
