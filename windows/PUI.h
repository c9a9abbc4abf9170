#pragma once
// A toolkit window in the entity tree: the PUI entity wraps the window's
// toolkit component (its View) and keeps named child windows found in it.
// Disposing a PUI never disposes its View; the window event removes that.

#include <string>

#include <tsl/ordered_map.h>

#include "kernel/Entity.h"
#include "kernel/EntitySystems.h"
#include "platform/rt/Ref.h"
#include "platform/ui/Component.h"

namespace VornGame::Loader {

class PUI final : public Entity, public IAwake2<std::string, vorn::Ref<vorn::ui::Component>>, public IDestroy {
    VORN_CLASS(PUI, Entity)
public:
    PUI() = default;

    // Named child windows, filled on demand by PUISystem::Get.
    tsl::ordered_map<std::string, vorn::Ref<PUI>> nameChildren;

    const vorn::Ref<vorn::ui::Component>& View() const { return view_; }
    void SetView(vorn::Ref<vorn::ui::Component> view) { view_ = std::move(view); }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    vorn::Ref<vorn::ui::Component> view_;
    std::string name_;
};

class PUISystem {
public:
    PUISystem() = delete;

    // Run when a PUI is created with (name, view).
    class PUIAwakeSystem : public AwakeSystem<PUI, std::string, vorn::Ref<vorn::ui::Component>> {
        VORN_CLASS(PUIAwakeSystem, AwakeSystem<PUI, std::string, vorn::Ref<vorn::ui::Component>>)
    protected:
        void Awake(PUI& self, std::string name, vorn::Ref<vorn::ui::Component> view) override;
    };
    // Disposes the named children; the View is left alone.
    class PUIDestroySystem : public DestroySystem<PUI> {
        VORN_CLASS(PUIDestroySystem, DestroySystem<PUI>)
    protected:
        void Destroy(PUI& self) override;
    };

    // ArgumentException when a child of that name is registered already.
    static void Add(PUI& self, PUI& ui);
    // Removes and disposes the named child; an unknown name does nothing.
    static void Remove(PUI& self, const std::string& name);
    // The named child window, made on first use from the View's direct child
    // of that name; none when the View has no such child. InvalidCastException
    // when that child is not a component.
    static vorn::Ref<PUI> Get(PUI& self, const std::string& name);
};

}  // namespace VornGame::Loader
