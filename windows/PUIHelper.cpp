/*
 * Finds the scene's PUIComponent and passes the window calls on to PUIComponentSystem. Create and
 * GetUI are coroutines that may wait for a window event, whereas Remove finishes its work before
 * it returns.
 */
#include "windows/PUIHelper.h"

#include <exception>

namespace VornGame::Loader {

namespace {
vorn::Ref<PUIComponent> ComponentOf(EttScene* scene) {
    if (scene == nullptr) throw vorn::NullReferenceException("no scene");
    return scene->GetComponent<PUIComponent>();
}
}  // namespace

vorn::task::Task<vorn::Ref<PUI>> PUIHelper::Create(EttScene* scene, std::string uiType, PUILayer uiLayer) {
    vorn::Ref<EttScene> keep(scene);
    vorn::Ref<PUIComponent> component = ComponentOf(scene);
    // The component may be none here: the window event still runs with it, and the task fails when
    // the window is to be recorded.
    vorn::Ref<PUI> ui = co_await PUIComponentSystem::Create(component, uiType, uiLayer);
    co_return ui;
}

vorn::task::Task<> PUIHelper::Remove(EttScene* scene, std::string uiType) {
    // This is not a coroutine, so exceptions have to be turned into a failed task by hand.
    try {
        vorn::Ref<PUIComponent> component = ComponentOf(scene);
        if (component.Get() == nullptr) throw vorn::NullReferenceException("the scene has no PUIComponent");
        PUIComponentSystem::Remove(*component, uiType);
    } catch (...) {
        return vorn::task::Task<>::FromException(std::current_exception());
    }
    return vorn::task::Task<>::CompletedTask();
}

vorn::task::Task<vorn::Ref<PUI>> PUIHelper::GetUI(EttScene* scene, std::string uiType, PUILayer uiLayer) {
    vorn::Ref<EttScene> keep(scene);
    vorn::Ref<PUIComponent> component = ComponentOf(scene);
    if (component.Get() == nullptr) throw vorn::NullReferenceException("the scene has no PUIComponent");
    vorn::Ref<PUI> open = PUIComponentSystem::Get(*component, uiType);
    // An open window ends the coroutine before its first await, so the returned task is complete
    // at once.
    if (open.Get() != nullptr) co_return open;
    vorn::Ref<PUI> ui = co_await Create(scene, uiType, uiLayer);
    co_return ui;
}

}  // namespace VornGame::Loader
