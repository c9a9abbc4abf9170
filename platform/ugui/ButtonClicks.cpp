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
// The button's destruction ends the stream: the wait then ends canceled.
Task<> NextOf(AsyncStream<Unit> stream, CancellationToken token) {
    auto next = stream.MoveNextAsync(token);
    co_await task::detail::Settle(next);
    stream.Dispose();
    task::detail::Failure f = task::detail::FailureOf(next);
    if (!f && !next.GetResult()) f = task::detail::Failure::Canceled();
    if (f) co_await task::detail::Fail{std::move(f)};
}
}  // namespace

Task<> NextClick(Button& button, CancellationToken token) { return NextOf(ClickStream(button), std::move(token)); }

}  // namespace vorn::ugui
