#pragma once
// Window events: one instance per window type builds and tears down the
// toolkit windows of that type. A window event derives from PUIEvent and
// names its type with PUIEventAttribute, e.g.
//
//   class ShopWindowEvent : public PUIEvent {
//       VORN_CLASS(ShopWindowEvent, PUIEvent)
//   public:
//       vorn::task::Task<vorn::Ref<PUI>> OnCreate(vorn::Ref<PUIComponent> uiComponent, PUILayer uiLayer) override;
//       void OnRemove(PUIComponent& uiComponent) override;
//   };
//   VORN_TYPE(ShopWindowEvent).Attr<PUIEventAttribute>(std::string("Shop"));

#include <string>

#include "kernel/BaseAttribute.h"
#include "platform/rt/Enum.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"
#include "platform/task/Task.h"

namespace VornGame::Loader {

class PUI;
class PUIComponent;

// The four display layers; High is drawn above the others. The member names
// name the layer components and key them in PUIEventSystem.
enum class PUILayer : int { Hidden = 0, Low = 1, Mid = 2, High = 3 };
VORN_ENUM(PUILayer, Hidden, Low, Mid, High)

class PUIEventAttribute : public BaseAttribute {
    VORN_CLASS(PUIEventAttribute, BaseAttribute)
public:
    explicit PUIEventAttribute(std::string uiType) : uiType_(std::move(uiType)) {}
    const std::string& UIType() const { return uiType_; }

private:
    std::string uiType_;
};

class PUIEvent : public vorn::RefCounted {
    VORN_CLASS(PUIEvent, vorn::RefCounted)
public:
    PUIEvent() = default;

    // Builds the window of this event's type in the layer and returns its PUI
    // (a child of uiComponent). uiComponent is none when the scene has no PUIComponent.
    virtual vorn::task::Task<vorn::Ref<PUI>> OnCreate(vorn::Ref<PUIComponent> uiComponent, PUILayer uiLayer) = 0;
    // Tears the window of this event's type down (its view; the framework disposes the PUI).
    virtual void OnRemove(PUIComponent& uiComponent) = 0;
};

}  // namespace VornGame::Loader
