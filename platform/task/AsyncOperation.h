#pragma once
// Platform operations that finish later (scene loads, asset loads, HTTP
// requests) derive from AsyncOperation. `co_await op` on a Ref to one resumes
// when it completes (at once when it already has) and yields the Ref back.

#include <concepts>
#include <coroutine>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/rt/Event.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/task/Cancellation.h"
#include "platform/task/Delay.h"
#include "platform/task/Task.h"

namespace vorn::task {

class AsyncOperation : public vorn::RefCounted {
public:
    bool IsDone() const noexcept { return isDone_; }
    // 0..1; 1 once done.
    float Progress() const noexcept { return progress_; }
    // Raised once, on completion; handlers added afterwards never run.
    vorn::Event<AsyncOperation&>& Completed() noexcept { return completed_; }

protected:
    void SetProgress(float p) noexcept { progress_ = p < 0 ? 0 : (p > 1 ? 1 : p); }
    // Marks the operation done and raises Completed (once; later calls do nothing).
    void Complete() {
        if (isDone_) return;
        Ref<AsyncOperation> self(this);
        isDone_ = true;
        progress_ = 1;
        // Not a snapshot: a handler removed by an earlier one (its owner destroyed) must not run.
        completed_.RaiseAndClear(*this);
        completed_.Clear();
    }

private:
    bool isDone_ = false;
    float progress_ = 0;
    vorn::Event<AsyncOperation&> completed_;
};

namespace detail {

template <class T>
class OperationAwaiter {
public:
    OperationAwaiter(Ref<T> op, CancellationToken token) noexcept : op_(std::move(op)), token_(std::move(token)) {}

    bool await_ready() const noexcept { return !op_ || op_->IsDone() || token_.IsCancellationRequested(); }
    void await_suspend(std::coroutine_handle<> h) {
        handle_ = h;
        AsyncOperation& op = *op_;
        handler_ = op.Completed().Add([this](AsyncOperation&) {
            handler_ = 0;
            registration_.Dispose();
            handle_.resume();
        });
        if (token_.CanBeCanceled())
            registration_ = token_.Register([this] {
                static_cast<AsyncOperation&>(*op_).Completed().Remove(handler_);
                handler_ = 0;
                canceled_ = true;
                handle_.resume();
            });
    }
    Ref<T> await_resume() {
        registration_.Dispose();
        if (!op_) throw NullReferenceException("The awaited operation is null.");
        if (IsCanceled()) ThrowCanceledHere();
        return std::move(op_);
    }
    // For awaiting without a throw (see Settle): how the wait ended, then the
    // operation.
    Failure TakeFailure() {
        registration_.Dispose();
        if (!op_)
            return Failure::FromError(
                std::make_exception_ptr(NullReferenceException("The awaited operation is null.")));
        if (IsCanceled()) return Failure::Canceled();
        return {};
    }
    Ref<T> TakeOperation() noexcept { return std::move(op_); }

private:
    bool IsCanceled() const noexcept { return canceled_ || (!op_->IsDone() && token_.IsCancellationRequested()); }

    Ref<T> op_;
    CancellationToken token_;
    CancellationTokenRegistration registration_;
    std::coroutine_handle<> handle_;
    vorn::Event<AsyncOperation&>::Token handler_ = 0;
    bool canceled_ = false;
};

template <class T>
class SettleOperationAwaiter {
public:
    explicit SettleOperationAwaiter(OperationAwaiter<T>& w) noexcept : waiter_(w) {}
    bool await_ready() const noexcept { return waiter_.await_ready(); }
    void await_suspend(std::coroutine_handle<> h) { waiter_.await_suspend(h); }
    Failure await_resume() { return waiter_.TakeFailure(); }

private:
    OperationAwaiter<T>& waiter_;
};

template <class T>
SettleOperationAwaiter<T> Settle(OperationAwaiter<T>& waiter) noexcept {
    return SettleOperationAwaiter<T>(waiter);
}

}  // namespace detail

template <std::derived_from<AsyncOperation> T>
detail::OperationAwaiter<T> operator co_await(Ref<T> op) noexcept {
    return detail::OperationAwaiter<T>(std::move(op), {});
}

// Awaits `op`, giving up with OperationCanceledException when `token` is
// canceled first (the operation itself carries on).
template <std::derived_from<AsyncOperation> T>
detail::OperationAwaiter<T> WithCancellation(Ref<T> op, CancellationToken token) noexcept {
    return detail::OperationAwaiter<T>(std::move(op), std::move(token));
}

// A task for `op`. With a progress callback, progress is reported at every
// Update while the operation runs, and 1 once it is done.
template <std::derived_from<AsyncOperation> T>
Task<Ref<T>> ToTask(Ref<T> op, std::function<void(float)> progress = nullptr, CancellationToken token = {}) {
    if (!op) throw NullReferenceException("The awaited operation is null.");
    if (progress) {
        while (!op->IsDone()) {
            progress(op->Progress());
            auto frame = Yield(Timing::Update, token);
            detail::Failure f = co_await detail::Settle(frame);
            if (f) co_return detail::Fail{std::move(f)};
        }
        progress(1.0f);
        co_return op;
    }
    auto wait = WithCancellation(std::move(op), std::move(token));
    detail::Failure f = co_await detail::Settle(wait);
    if (f) co_return detail::Fail{std::move(f)};
    co_return wait.TakeOperation();
}

template <std::derived_from<AsyncOperation> T>
Task<Ref<T>> ToTask(Ref<T> op, CancellationToken token) {
    return ToTask(std::move(op), nullptr, std::move(token));
}

}  // namespace vorn::task
