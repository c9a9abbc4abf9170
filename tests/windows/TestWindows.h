#pragma once
// Window events of the tests. "TestWindow" builds the fixture package's Main
// in its layer; "Bare" (also named "BareAlias", which never registers: the
// first attribute wins) builds an empty component and can be told to fail its
// removal; "Broken" fails one frame after it started; "NotAnEvent" carries
// the attribute without being a window event. InheritedEvent inherits Bare's
// attribute and must not register. The Later namespace holds two events of
// the same name, registered by the duplicate test only.

#include <string>
#include <vector>

#include "kernel/Entity.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"
#include "windows/PUI.h"
#include "windows/PUIComponent.h"
#include "windows/PUIEvent.h"

namespace WindowsTests {

using VornGame::Loader::PUI;
using VornGame::Loader::PUIComponent;
using VornGame::Loader::PUIEvent;
using VornGame::Loader::PUILayer;

// What the events did, in order: "create:<class>", "remove:<class>".
std::vector<std::string>& Calls();

class TestWindowEvent : public PUIEvent {
    VORN_CLASS(TestWindowEvent, PUIEvent)
public:
    vorn::task::Task<vorn::Ref<PUI>> OnCreate(vorn::Ref<PUIComponent> uiComponent, PUILayer uiLayer) override;
    void OnRemove(PUIComponent& uiComponent) override;
};

class BareWindowEvent : public PUIEvent {
    VORN_CLASS(BareWindowEvent, PUIEvent)
public:
    static inline bool failRemove = false;
    vorn::task::Task<vorn::Ref<PUI>> OnCreate(vorn::Ref<PUIComponent> uiComponent, PUILayer uiLayer) override;
    void OnRemove(PUIComponent& uiComponent) override;
};

class InheritedEvent : public BareWindowEvent {
    VORN_CLASS(InheritedEvent, BareWindowEvent)
};

class BrokenWindowEvent : public PUIEvent {
    VORN_CLASS(BrokenWindowEvent, PUIEvent)
public:
    vorn::task::Task<vorn::Ref<PUI>> OnCreate(vorn::Ref<PUIComponent> uiComponent, PUILayer uiLayer) override;
    void OnRemove(PUIComponent&) override {}
};

class NotAnEvent : public vorn::RefCounted {
    VORN_CLASS(NotAnEvent, vorn::RefCounted)
};

// A component game code puts on a window.
class WindowMarker : public VornGame::Entity, public VornGame::IAwake {
    VORN_CLASS(WindowMarker, VornGame::Entity)
};

namespace Later {
class DupA : public BareWindowEvent {
    VORN_CLASS(DupA, BareWindowEvent)
};
class DupB : public BareWindowEvent {
    VORN_CLASS(DupB, BareWindowEvent)
};
}  // namespace Later

}  // namespace WindowsTests
