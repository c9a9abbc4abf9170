#pragma once
// Leaving and returning to the main thread. The pool has a fixed number of
// threads, started on first use and joined at process exit; work still queued
// then is dropped.

#include <coroutine>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/task/PlayerLoop.h"
#include "platform/task/Task.h"
#include "platform/task/detail/LoopNode.h"

namespace vorn::task {

namespace detail {

void PostToPool(std::coroutine_handle<> h);

struct ThreadPoolAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { PostToPool(h); }
    void await_resume() const noexcept {}
};

// Waits in the main-thread inbox, drained in early update.
class MainThreadAwaiter : public LoopNode {
public:
    MainThreadAwaiter() noexcept { run = &Run; }
    bool await_ready() const noexcept { return PlayerLoop::IsMainThread(); }
    void await_suspend(std::coroutine_handle<> h) noexcept {
        handle_ = h;
        EnqueueInbox(this);
    }
    void await_resume() const {
        if (canceled_) ThrowCanceledHere();
    }

private:
    static void Run(LoopNode* node, bool drop) {
        auto* self = static_cast<MainThreadAwaiter*>(node);
        self->canceled_ = drop;
        self->handle_.resume();
    }
    std::coroutine_handle<> handle_;
    bool canceled_ = false;
};

}  // namespace detail

// Continues on a pool thread.
inline detail::ThreadPoolAwaiter SwitchToThreadPool() noexcept { return {}; }
// Continues on the main thread: at once when already there, else at the next
// inbox drain.
inline detail::MainThreadAwaiter SwitchToMainThread() noexcept { return {}; }

// The number of pool threads.
int ThreadPoolSize() noexcept;

// Runs `fn` on a pool thread and never comes back: nothing waits for it and
// no coroutine frame is left behind (work still queued at exit is dropped). A
// throw goes to the unobserved-exception handler.
void PostToThreadPool(std::function<void()> fn);

// Runs `fn` on a pool thread; the task completes on the main thread with its
// result or fault.
template <class F, class R = std::invoke_result_t<F&>>
Task<R> RunOnThreadPool(F fn) {
    co_await SwitchToThreadPool();
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        co_await SwitchToMainThread();
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<R> result;
        try {
            result.emplace(fn());
        } catch (...) {
            error = std::current_exception();
        }
        co_await SwitchToMainThread();
        if (error) std::rethrow_exception(error);
        co_return std::move(*result);
    }
}

}  // namespace vorn::task
