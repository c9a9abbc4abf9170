#pragma once
// Window events of the retained-UI windows: one instance per window type builds and tears down the windows of
// that type, registered with UIEventAttribute by type name when a UIEventComponent wakes, e.g.
//
//   class BagWindowEvent : public AUIEvent {
//       VORN_CLASS(BagWindowEvent, AUIEvent)
//   public:
//       vorn::task::Task<vorn::Ref<UI>> OnCreate(vorn::Ref<UIComponent> uiComponent, UILayer uiLayer) override;
//       void OnRemove(UIComponent& uiComponent) override;
//   };
//   VORN_TYPE(BagWindowEvent).Attr<UIEventAttribute>(std::string("Bag"));

#include <string>

#include "kernel/BaseAttribute.h"
#include "platform/rt/Enum.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"
#include "platform/task/Task.h"

namespace VornGame::Loader {

class UI;
class UIComponent;

// Layer numbers under which game code registers its layer roots (UIEventComponent::UILayers).
enum class UILayer : int { Hidden = 0, Low = 10, Mid = 20, High = 30 };
VORN_ENUM(UILayer, Hidden, Low, Mid, High)

class UIEventAttribute : public BaseAttribute {
    VORN_CLASS(UIEventAttribute, BaseAttribute)
public:
    explicit UIEventAttribute(std::string uiType) : uiType_(std::move(uiType)) {}
    const std::string& UIType() const { return uiType_; }

private:
    std::string uiType_;
};

class AUIEvent : public vorn::RefCounted {
    VORN_CLASS(AUIEvent, vorn::RefCounted)
public:
    AUIEvent() = default;

    // Builds the window of this event's type in the layer and returns its UI (a child of uiComponent, which
    // is none when the scene has no UIComponent).
    virtual vorn::task::Task<vorn::Ref<UI>> OnCreate(vorn::Ref<UIComponent> uiComponent, UILayer uiLayer) = 0;
    // Tears the window down; the framework then disposes its UI, which destroys the window's scene object.
    virtual void OnRemove(UIComponent& uiComponent) = 0;
};

// Shown and hidden by game code; nothing in the framework implements or calls it.
class IUIOperator {
public:
    virtual ~IUIOperator() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

}  // namespace VornGame::Loader
