#pragma once
// The open toolkit windows of a scene, by window type name, and the
// operations that open and close them through their window events.

#include <string>

#include <tsl/ordered_map.h>

#include "kernel/Entity.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"
#include "windows/PUI.h"
#include "windows/PUIEvent.h"

namespace VornGame::Loader {

// A component of a scene (EttScene).
class PUIComponent : public Entity, public IAwake {
    VORN_CLASS(PUIComponent, Entity)
public:
    PUIComponent() = default;

    tsl::ordered_map<std::string, vorn::Ref<PUI>> UIs;
};

class PUIComponentSystem {
public:
    PUIComponentSystem() = delete;

    // Opens the window through PUIEventSystem and records it under uiType.
    // Fails the task (never throws): NullReferenceException without a
    // PUIEventSystem or, once built, without a component to record in; the
    // event system's wrapped error; ArgumentException when uiType is open already.
    static vorn::task::Task<vorn::Ref<PUI>> Create(vorn::Ref<PUIComponent> self, std::string uiType, PUILayer uiLayer);
    // When open: the event's removal (its wrapped error propagates and leaves
    // the window recorded), then the record goes and the PUI is disposed.
    static void Remove(PUIComponent& self, const std::string& uiType);
    // The open window of that type, or none.
    static vorn::Ref<PUI> Get(PUIComponent& self, const std::string& name);
};

}  // namespace VornGame::Loader
