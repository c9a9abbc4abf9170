#pragma once
// Cancellation: a source requests it, tokens observe it. Cancel, Register and
// Dispose belong to the main thread; IsCancellationRequested may be read from
// any thread. Registered callbacks run synchronously inside Cancel, in the
// order they were registered, so waiters wake in the same call.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/task/Task.h"

namespace vorn::task {

namespace detail {
class CancellationState;
}

// Removes its callback when disposed or destroyed.
class [[nodiscard]] CancellationTokenRegistration {
public:
    CancellationTokenRegistration() noexcept = default;
    CancellationTokenRegistration(CancellationTokenRegistration&& o) noexcept
        : state_(std::move(o.state_)), id_(std::exchange(o.id_, 0)) {}
    CancellationTokenRegistration& operator=(CancellationTokenRegistration&& o) noexcept {
        if (this != &o) {
            Dispose();
            state_ = std::move(o.state_);
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    ~CancellationTokenRegistration() { Dispose(); }

    void Dispose() noexcept;

private:
    friend class CancellationToken;
    CancellationTokenRegistration(std::weak_ptr<detail::CancellationState> s, std::uint64_t id) noexcept
        : state_(std::move(s)), id_(id) {}

    std::weak_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

class CancellationToken {
public:
    // The token that is never canceled.
    CancellationToken() noexcept = default;
    static CancellationToken None() noexcept { return {}; }

    bool IsCancellationRequested() const noexcept;
    bool CanBeCanceled() const noexcept { return state_ != nullptr; }
    // Throws OperationCanceledException once cancellation was requested.
    void ThrowIfCancellationRequested() const;

    // Runs `callback` on cancellation; at once when already canceled (the
    // registration is then empty).
    CancellationTokenRegistration Register(std::function<void()> callback) const;

    friend bool operator==(const CancellationToken& a, const CancellationToken& b) noexcept {
        return a.state_ == b.state_;
    }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> s) noexcept : state_(std::move(s)) {}

    std::shared_ptr<detail::CancellationState> state_;
};

// Copies share one source. Dropping the last copy neither cancels nor keeps
// tokens from reading their state.
class CancellationTokenSource {
public:
    CancellationTokenSource();

    CancellationToken Token() const noexcept { return CancellationToken(state_); }
    bool IsCancellationRequested() const noexcept;
    bool IsDisposed() const noexcept;

    // Cancels and runs the registered callbacks. Later calls, and calls after
    // Dispose, do nothing.
    void Cancel();
    // Cancels once `seconds` of game time have passed, counted from the next
    // frame (a time scale of 0 holds it). A later call restarts the count.
    void CancelAfter(float seconds);
    // Drops callbacks, the CancelAfter timer and links to parent tokens.
    void Dispose();

    // A source that is also canceled when `a` or `b` is.
    static CancellationTokenSource CreateLinkedTokenSource(const CancellationToken& a, const CancellationToken& b);
    static CancellationTokenSource CreateLinkedTokenSource(const CancellationToken& a);

private:
    std::shared_ptr<detail::CancellationState> state_;
};

// Awaits `task` but gives up with OperationCanceledException as soon as
// `token` is canceled; the task itself runs on.
template <class T>
Task<T> WithCancellation(Task<T> task, const CancellationToken& token) {
    if (!token.CanBeCanceled() || task.IsCompleted()) return task;
    if (token.IsCancellationRequested()) return Task<T>::FromCanceled();
    CompletionSource<T> source;
    auto registration =
        std::make_shared<CancellationTokenRegistration>(token.Register([source] { source.TrySetCanceled(); }));
    task.ContinueWith([source, registration](const Task<T>& t) {
        registration->Dispose();
        if (!t.IsCompletedSuccessfully())
            detail::TrySetFailure(source, detail::FailureOf(t));
        else if constexpr (std::is_void_v<T>)
            source.TrySetResult();
        else
            source.TrySetResult(t.GetResult());
    });
    return source.Task();
}

// Cancellation turned into a flag: true when `task` was canceled, false when
// it succeeded; other faults are rethrown.
Task<bool> SuppressCancellation(Task<> task);

template <class T>
Task<std::pair<bool, T>> SuppressCancellation(Task<T> task) {
    co_await detail::Settle(task);
    if (task.IsCanceled()) co_return std::pair<bool, T>(true, T{});
    if (auto f = detail::FailureOf(task)) co_return detail::Fail{std::move(f)};
    co_return std::pair<bool, T>(false, detail::TakeResult(std::move(task)));
}

}  // namespace vorn::task
