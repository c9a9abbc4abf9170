#pragma once
// The registry of retained-UI window events and the layer roots, in a scene component that game code adds
// after its types are registered with the kernel; it fills UILayers with its layer roots itself. The component
// that woke last is Instance until it is disposed. Waking clears what a pooled component still held, then
// collects the window events (own UIEventAttribute only, the first names the type; ArgumentException for a
// type named twice).

#include <string>

#include <tsl/ordered_map.h>

#include "kernel/Entity.h"
#include "kernel/EntitySystems.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"
#include "platform/ui/Component.h"
#include "windows/UI.h"
#include "windows/UIComponent.h"
#include "windows/UIEvent.h"

namespace VornGame::Loader {

class UIEventComponent : public Entity, public IAwake, public IDestroy {
    VORN_CLASS(UIEventComponent, Entity)
public:
    UIEventComponent() = default;

    // The component that woke last; none once it is disposed (or before any woke).
    static UIEventComponent* Instance;

    tsl::ordered_map<std::string, vorn::Ref<AUIEvent>> UIEvents;
    // Layer number -> the layer root's transform, filled by game code.
    tsl::ordered_map<int, vorn::Ref<vorn::engine::Transform>> UILayers;
    // Toolkit layers; nothing reads or fills them.
    tsl::ordered_map<int, vorn::Ref<vorn::ui::Component>> PUILayers;
};

class UIEventComponentSystem {
public:
    UIEventComponentSystem() = delete;

    // Prefixes of the wrapped errors, followed directly by the window type name.
    static constexpr const char* CreateErrorPrefix = "on create ui error: ";
    static constexpr const char* RemoveErrorPrefix = "on remove ui error: ";

    class UIEventComponentAwakeSystem : public AwakeSystem<UIEventComponent> {
        VORN_CLASS(UIEventComponentAwakeSystem, AwakeSystem<UIEventComponent>)
    protected:
        void Awake(UIEventComponent& self) override;
    };
    class UIEventComponentDestroySystem : public DestroySystem<UIEventComponent> {
        VORN_CLASS(UIEventComponentDestroySystem, DestroySystem<UIEventComponent>)
    protected:
        void Destroy(UIEventComponent& self) override;
    };

    // The root registered under the layer number. KeyNotFoundException for a number not registered.
    static vorn::Ref<vorn::engine::Transform> GetLayer(UIEventComponent& self, int layer);
    // Any failure, from the lookup (also with no component: self none) to the event's task, fails the task
    // with CreateErrorPrefix + uiType and the caught error as inner error.
    static vorn::task::Task<vorn::Ref<UI>> OnCreate(UIEventComponent* self, vorn::Ref<UIComponent> uiComponent,
                                                    std::string uiType, UILayer uiLayer);
    // Throws RemoveErrorPrefix + uiType with the caught error as inner error.
    static void OnRemove(UIEventComponent* self, UIComponent& uiComponent, const std::string& uiType);
};

}  // namespace VornGame::Loader
