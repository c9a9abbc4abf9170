// Runtime types of the UI toolkit, registered in the platform module.
#include "platform/rt/Module.h"
#include "platform/ui/Component.h"
#include "platform/ui/Loader.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/Window.h"

// Each entry registers the type alone, with no Field calls chained to it, so no member of these
// classes is listed by name here. Component stands ahead of Window, Button and ProgressBar, which
// derive from it.
VORN_TYPE(vorn::ui::Object);
VORN_TYPE(vorn::ui::Component);
VORN_TYPE(vorn::ui::Root);
VORN_TYPE(vorn::ui::Window);
VORN_TYPE(vorn::ui::Controller);
VORN_TYPE(vorn::ui::Button);
VORN_TYPE(vorn::ui::ProgressBar);
VORN_TYPE(vorn::ui::TextField);
VORN_TYPE(vorn::ui::Image);
VORN_TYPE(vorn::ui::Loader);
VORN_TYPE(vorn::ui::Graph);
VORN_TYPE(vorn::ui::Texture);
VORN_TYPE(vorn::ui::EventListener);
VORN_TYPE(vorn::ui::Tweener);
VORN_TYPE(vorn::ui::UIPackage);
VORN_TYPE(vorn::ui::PackageItem);
