#pragma once
// An observable value: the current value plus an asynchronous stream of its
// changes. Setting a value equal to the current one changes nothing. Copies
// share one value. Main thread only.
//
//   ObservableValue<std::int32_t> hp(100);
//   hp.Subscribe([](int v) { ... });           // now with 100, then with every change
//   auto changes = hp.Changes();               // an AsyncStream of the later values
//   int low = co_await hp.FirstAsync([](int v) { return v < 40; }, token);
//   hp.SetValue(30);
//
// Dispose ends every stream and drops the subscribers; the value stays
// readable and no longer changes.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/rt/Event.h"
#include "platform/task/AsyncStream.h"
#include "platform/task/Cancellation.h"
#include "platform/task/Task.h"

namespace vorn::task {

template <class T>
class ObservableValue {
public:
    using Token = typename Event<const T&>::Token;

    explicit ObservableValue(T initial = T{}) : state_(std::make_shared<State>(std::move(initial))) {}

    const T& Value() const { return state_->value; }
    // Tells the subscribers and streams when the value differs.
    void SetValue(T value) {
        if (state_->disposed || value == state_->value) return;
        state_->value = std::move(value);
        const T now = state_->value;  // a subscriber may set the value again
        state_->changed.Raise(now);
    }

    // Calls `fn` with the current value at once and with every later value.
    Token Subscribe(std::function<void(const T&)> fn) {
        if (state_->disposed) return 0;
        const T now = state_->value;
        Token token = state_->changed.Add(fn);
        fn(now);
        return token;
    }
    void Unsubscribe(Token token) { state_->changed.Remove(token); }

    // The later values (with `withCurrent`, the current value first).
    AsyncStream<T> Changes(bool withCurrent = false) const {
        std::weak_ptr<State> weak = state_;
        return AsyncStream<T>::Create([weak, withCurrent](StreamWriter<T> writer) -> std::function<void()> {
            auto state = weak.lock();
            if (!state || state->disposed) {
                if (state && withCurrent) writer.Push(state->value);
                writer.Complete();
                return {};
            }
            if (withCurrent) writer.Push(state->value);
            Token onValue = state->changed.Add([writer](const T& v) { writer.Push(v); });
            Token onEnd = state->ended.Add([writer] { writer.Complete(); });
            return [weak, onValue, onEnd] {
                if (auto s = weak.lock()) {
                    s->changed.Remove(onValue);
                    s->ended.Remove(onEnd);
                }
            };
        });
    }

    // The first value, the current one included, for which `pred` holds.
    // Fails with OperationCanceledException when `token` is canceled, and
    // with InvalidOperationException when the value is disposed first.
    Task<T> FirstAsync(std::function<bool(const T&)> pred, CancellationToken token = {}) const {
        return First(Changes(true), std::move(pred), std::move(token));
    }

    void Dispose() {
        if (state_->disposed) return;
        state_->disposed = true;
        state_->changed.Clear();
        state_->ended.Raise();
        state_->ended.Clear();
    }
    bool IsDisposed() const { return state_->disposed; }

private:
    struct State {
        explicit State(T v) : value(std::move(v)) {}
        T value;
        bool disposed = false;
        Event<const T&> changed;
        Event<> ended;
    };

    static Task<T> First(AsyncStream<T> stream, std::function<bool(const T&)> pred, CancellationToken token) {
        for (;;) {
            auto next = stream.MoveNextAsync(token);
            co_await detail::Settle(next);
            if (auto f = detail::FailureOf(next)) {
                stream.Dispose();
                co_return detail::Fail{std::move(f)};
            }
            if (!next.GetResult()) break;
            std::optional<T> found;
            try {
                if (pred(stream.Current())) found.emplace(stream.Current());
            } catch (...) {
                stream.Dispose();
                throw;
            }
            if (found) {
                stream.Dispose();
                co_return std::move(*found);
            }
        }
        throw InvalidOperationException("The value was disposed before it matched.");
    }

    std::shared_ptr<State> state_;
};

}  // namespace vorn::task
