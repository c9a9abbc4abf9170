#pragma once
// The public API of retained-UI windows, the same as PUIHelper's for toolkit windows:
//
//   Create(scene, uiType, uiLayer)     opens the window in the scene's UIComponent
//   Remove(scene, uiType)              closes it; complete (or failed) when it returns
//   GetUI(scene, uiType, uiLayer)      the open window of the type (uiLayer ignored), else a new one
//   GetUI<T>(scene, uiType, uiLayer)   the window's component T, added once when absent

#include "kernel/EttScene.h"
#include "windows/UI.h"
#include "windows/UIComponent.h"
#include "windows/UIEvent.h"
#include "windows/WindowModel.h"

namespace VornGame::Loader {

class UIHelper : public detail::WindowHelper<UIComponent, UI, UILayer, UIComponentSystem> {
public:
    UIHelper() = delete;
};

}  // namespace VornGame::Loader
