#include "platform/ugui/ButtonClicks.h"

#include "platform/ugui/Selectable.h"

namespace vorn::ugui {

using namespace task;

AsyncStream<Unit> ClickStream(Button& button) {
    Ref<Button> held(&button);
    return AsyncStream<Unit>::Create([held](StreamWriter<Unit> writer) -> std::function<void()> {
        if (!held) {
            writer.Complete();
            return {};
        }
        auto onClick = held->onClick.AddListener([writer] { writer.Push(Unit{}); });
        auto onDestroyed = held->OnDestroyed().Add([writer] { writer.Complete(); });
        // The button's memory stays while the subscription holds it; its events are only touched while it lives.
        return [held, onClick, onDestroyed] {
            if (!held) return;
            held->onClick.RemoveListener(onClick);
            held->OnDestroyed().Remove(onDestroyed);
        };
    });
}

namespace {
Task<> NextOf(AsyncStream<Unit> stream, CancellationToken token) {
    bool clicked = false;
    try {
        clicked = co_await stream.MoveNextAsync(token);
    } catch (...) {
        stream.Dispose();
        throw;
    }
    stream.Dispose();
    if (!clicked) ThrowCanceled();
}
}  // namespace

Task<> NextClick(Button& button, CancellationToken token) { return NextOf(ClickStream(button), std::move(token)); }

}  // namespace vorn::ugui
