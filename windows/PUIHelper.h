#pragma once
// The public window API: open, get and close toolkit windows of a scene by
// window type name. Every failure comes back through the returned task.
// The scene is borrowed; each call holds it from its first line (tasks are
// eager) until it ends.

#include <string>

#include "kernel/EttScene.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"
#include "windows/PUI.h"
#include "windows/PUIComponent.h"
#include "windows/PUIEvent.h"

namespace VornGame::Loader {

class PUIHelper {
public:
    PUIHelper() = delete;

    // Opens the window in the scene's PUIComponent.
    static vorn::task::Task<vorn::Ref<PUI>> Create(EttScene* scene, std::string uiType, PUILayer uiLayer);
    // Closes it; already complete (or already failed) when it returns.
    static vorn::task::Task<> Remove(EttScene* scene, std::string uiType);
    // The open window of the type (uiLayer ignored), else a new one.
    static vorn::task::Task<vorn::Ref<PUI>> GetUI(EttScene* scene, std::string uiType, PUILayer uiLayer);
    // The window's component T, added once when absent.
    template <class T>
    static vorn::task::Task<vorn::Ref<T>> GetUI(EttScene* scene, std::string uiType, PUILayer uiLayer);
};

template <class T>
vorn::task::Task<vorn::Ref<T>> PUIHelper::GetUI(EttScene* scene, std::string uiType, PUILayer uiLayer) {
    vorn::Ref<EttScene> keep(scene);
    vorn::Ref<PUI> ui = co_await GetUI(scene, uiType, uiLayer);
    if (ui.Get() == nullptr) throw vorn::NullReferenceException("no window of type " + uiType);
    vorn::Ref<T> component = ui->template GetComponent<T>();
    if (component.Get() == nullptr) component = ui->template AddComponent<T>();
    co_return component;
}

}  // namespace VornGame::Loader
