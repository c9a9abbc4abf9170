// A hot-update module with one registration of each kind the code loader counts, and two registrations an
// author forgot: a system without VORN_TYPE and an event handler without its attribute. Built once as
// "VornGame.Hotfix" (vorn_add_hot_update_module) and once under another name (OtherName.cpp).

#include <string>

#include "kernel/AEvent.h"
#include "kernel/AInvokeHandler.h"
#include "kernel/BaseAttribute.h"
#include "kernel/Entity.h"
#include "kernel/EntitySystems.h"
#include "platform/rt/Console.h"
#include "windows/PUI.h"
#include "windows/PUIComponent.h"
#include "windows/PUIEvent.h"

namespace VornGame::Hotfix {

class Entry : public vorn::RefCounted {
    VORN_CLASS(Entry, vorn::RefCounted)
public:
    static void Start() { vorn::engine::Console::Log("Counted.Start ran"); }
};

class Crate : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(Crate, Entity)
};

class CrateAwakeSystem : public AwakeSystem<Crate> {
    VORN_CLASS(CrateAwakeSystem, AwakeSystem<Crate>)
protected:
    void Awake(Crate&) override {}
};

// Forgotten: no VORN_TYPE below, so the event system never sees it.
class CrateUpdateSystem : public UpdateSystem<Crate> {
    VORN_CLASS(CrateUpdateSystem, UpdateSystem<Crate>)
protected:
    void Update(Crate&) override {}
};

struct Opened {
    int id = 0;
};

class OpenedHandler : public AEvent<Opened> {
    VORN_CLASS(OpenedHandler, AEvent<Opened>)
protected:
    vorn::task::Task<> Run(vorn::Ref<EttScene>, Opened) override { co_return; }
};

// Forgotten: registered without its EventAttribute.
class ClosedHandler : public AEvent<Opened> {
    VORN_CLASS(ClosedHandler, AEvent<Opened>)
protected:
    vorn::task::Task<> Run(vorn::Ref<EttScene>, Opened) override { co_return; }
};

struct Weigh {
    int kg = 0;
};

class WeighHandler : public AInvokeHandler<Weigh, int> {
    VORN_CLASS(WeighHandler, AInvokeHandler<Weigh, int>)
public:
    int Handle(Weigh w) override { return w.kg; }
};

class CrateWindowEvent : public Loader::PUIEvent {
    VORN_CLASS(CrateWindowEvent, Loader::PUIEvent)
public:
    vorn::task::Task<vorn::Ref<Loader::PUI>> OnCreate(vorn::Ref<Loader::PUIComponent>, Loader::PUILayer) override {
        co_return nullptr;
    }
    void OnRemove(Loader::PUIComponent&) override {}
};

VORN_TYPE(Entry).Method("Start", &Entry::Start);
VORN_TYPE(Crate);
VORN_TYPE(CrateAwakeSystem);
VORN_TYPE(OpenedHandler).Attr<EventAttribute>(SceneType::Process);
VORN_TYPE(ClosedHandler);
VORN_TYPE(WeighHandler).Attr<InvokeAttribute>(1);
VORN_TYPE(CrateWindowEvent).Attr<Loader::PUIEventAttribute>(std::string("Crate"));

}  // namespace VornGame::Hotfix
