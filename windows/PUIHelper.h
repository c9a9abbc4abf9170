#pragma once
// The public window API: open, get and close toolkit windows of a scene by
// window type name. Every failure comes back through the returned task.
// The scene is borrowed; each call holds it from its first line (tasks are
// eager) until it ends.
//
//   Create(scene, uiType, uiLayer)     opens the window in the scene's PUIComponent
//   Remove(scene, uiType)              closes it; complete (or failed) when it returns
//   GetUI(scene, uiType, uiLayer)      the open window of the type (uiLayer ignored), else a new one
//   GetUI<T>(scene, uiType, uiLayer)   the window's component T, added once when absent

#include "kernel/EttScene.h"
#include "windows/PUI.h"
#include "windows/PUIComponent.h"
#include "windows/PUIEvent.h"
#include "windows/WindowModel.h"

namespace VornGame::Loader {

class PUIHelper : public detail::WindowHelper<PUIComponent, PUI, PUILayer, PUIComponentSystem> {
public:
    PUIHelper() = delete;
};

}  // namespace VornGame::Loader
