#include "services/PUIExt.h"

#include <memory>

namespace VornGame::Core {

namespace {
// One wait: its task and its two handlers on the button, each taken off when the other fires. The button is a
// plain pointer: only the button calls the handlers, and holding it would keep it alive through its own listener.
struct ClickWait {
    vorn::task::CompletionSource<void> source;
    vorn::ui::Button* button = nullptr;
    vorn::ui::EventListener::Token click = 0;
    vorn::Event<>::Token disposed = 0;
};
}  // namespace

vorn::task::Task<> PUIExt::WaitForClick(vorn::ui::Button& button) {
    auto wait = std::make_shared<ClickWait>();
    wait->button = &button;
    if (button.IsDisposed()) {
        wait->source.TrySetCanceled();
        return wait->source.Task();
    }
    wait->click = button.onClick().Add([wait] {
        wait->button->onClick().Remove(wait->click);
        wait->button->OnDisposed().Remove(wait->disposed);
        wait->source.TrySetResult();
    });
    // Disposal clears the click listeners; without this the task would wait forever.
    wait->disposed = button.OnDisposed().Add([wait] { wait->source.TrySetCanceled(); });
    return wait->source.Task();
}

}  // namespace VornGame::Core
