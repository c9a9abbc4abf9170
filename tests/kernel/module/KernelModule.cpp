// A code module loaded from its bytes by the kernel tests: its systems run on
// host and module entities, its handler receives an event the host publishes.

#include "kernel/EttScene.h"
#include "kernel/EventSystem.h"
#include "platform/rt/Module.h"
#include "tests/kernel/module/KernelModuleApi.h"

VORN_MODULE("Tests.KernelModule");

using namespace VornGame;

namespace VornKernelTests::Module {

class ModuleCounter : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(ModuleCounter, Entity)
public:
    int count = 0;
};

class ModuleCounterAwake : public AwakeSystem<ModuleCounter> {
    VORN_CLASS(ModuleCounterAwake, AwakeSystem<ModuleCounter>)
protected:
    void Awake(ModuleCounter& self) override { self.count = 100; }
};

class ModuleCounterUpdate : public UpdateSystem<ModuleCounter> {
    VORN_CLASS(ModuleCounterUpdate, UpdateSystem<ModuleCounter>)
protected:
    void Update(ModuleCounter& self) override { ++self.count; }
};

class HostProbeModuleUpdate : public UpdateSystem<HostProbe> {
    VORN_CLASS(HostProbeModuleUpdate, UpdateSystem<HostProbe>)
protected:
    void Update(HostProbe& self) override { ++self.moduleUpdates; }
};

class HelloHandler : public AEvent<ModuleHello> {
    VORN_CLASS(HelloHandler, AEvent<ModuleHello>)
protected:
    vorn::task::Task<> Run(vorn::Ref<EttScene> scene, ModuleHello hello) override {
        scene->AddChildWithId<ModuleCounter>(hello.childId);
        co_return;
    }
};

VORN_TYPE(ModuleCounter).Field("count", &ModuleCounter::count);
VORN_TYPE(ModuleCounterAwake);
VORN_TYPE(ModuleCounterUpdate);
VORN_TYPE(HostProbeModuleUpdate);
VORN_TYPE(HelloHandler).Attr<EventAttribute>(SceneType::Process);

}  // namespace VornKernelTests::Module
