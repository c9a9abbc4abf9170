#include "platform/task/Task.h"

#include <mutex>

#include "platform/rt/Console.h"
#include "platform/task/PlayerLoop.h"

namespace vorn::task {
namespace {

// Marks a continuation list that has been run: nothing can be added any more.
detail::Continuation* Done() noexcept {
    static detail::Continuation done;
    return &done;
}

struct CallbackNode : detail::Continuation {
    explicit CallbackNode(std::function<void(detail::TaskStateBase&)> f) : fn(std::move(f)) {
        invoke = &Invoke;
        discard = &Discard;
    }
    static void Invoke(Continuation* self, detail::TaskStateBase& state) noexcept {
        auto* node = static_cast<CallbackNode*>(self);
        try {
            node->fn(state);
        } catch (...) {
            engine::ReportUnhandledError(std::current_exception());
        }
        delete node;
    }
    static void Discard(Continuation* self) noexcept { delete static_cast<CallbackNode*>(self); }
    std::function<void(detail::TaskStateBase&)> fn;
};

std::function<void(std::exception_ptr)>& Handler() {
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}

void RunOnMainThread(std::function<void()> fn) {
    if (PlayerLoop::IsMainThread())
        fn();
    else
        PlayerLoop::PostFromAnyThread(std::move(fn));
}

}  // namespace

namespace detail {

TaskStateBase::~TaskStateBase() {
    // Only owned callbacks can remain: an awaiter keeps the state alive.
    Continuation* c = head_.load(std::memory_order_acquire);
    while (c && c != Done()) {
        Continuation* next = c->next;
        if (c->discard) c->discard(c);
        c = next;
    }
}

TaskStatus TaskStateBase::Status() const noexcept {
    switch (status_.load(std::memory_order_acquire)) {
        case kSucceeded: return TaskStatus::Succeeded;
        case kFaulted: return TaskStatus::Faulted;
        case kCanceled: return TaskStatus::Canceled;
        default: return TaskStatus::Pending;
    }
}

void TaskStateBase::ThrowIfNotSucceeded() const {
    switch (status_.load(std::memory_order_acquire)) {
        case kSucceeded: return;
        case kFaulted:
        case kCanceled: std::rethrow_exception(error_);
        default: throw InvalidOperationException("The task has not completed yet.");
    }
}

bool TaskStateBase::TryReserve() noexcept {
    int expected = kPending;
    return status_.compare_exchange_strong(expected, kCompleting, std::memory_order_acq_rel);
}

void TaskStateBase::PublishError(std::exception_ptr e) noexcept {
    error_ = std::move(e);
    Publish(IsCancellation(error_) ? kCanceled : kFaulted);
}

void TaskStateBase::PublishSuccess() noexcept { Publish(kSucceeded); }

void TaskStateBase::PublishFromCoroutine() noexcept {
    if (!error_)
        Publish(kSucceeded);
    else
        Publish(IsCancellation(error_) ? kCanceled : kFaulted);
}

void TaskStateBase::Publish(int status) noexcept {
    // Keep the state alive while continuations drop their handles.
    Ref<TaskStateBase> self(this);
    status_.store(status, std::memory_order_release);
    Continuation* list = head_.exchange(Done(), std::memory_order_acq_rel);
    // The list is last-in first; continue in the order of awaiting.
    Continuation* ordered = nullptr;
    while (list) {
        Continuation* next = list->next;
        list->next = ordered;
        ordered = list;
        list = next;
    }
    while (ordered) {
        Continuation* next = ordered->next;
        ordered->invoke(ordered, *this);
        ordered = next;
    }
}

bool TaskStateBase::TryAddContinuation(Continuation* c) noexcept {
    Continuation* head = head_.load(std::memory_order_acquire);
    do {
        if (head == Done()) return false;
        c->next = head;
    } while (!head_.compare_exchange_weak(head, c, std::memory_order_acq_rel, std::memory_order_acquire));
    return true;
}

void TaskStateBase::OnCompleted(std::function<void(TaskStateBase&)> fn) {
    auto* node = new CallbackNode(std::move(fn));
    if (!TryAddContinuation(node)) CallbackNode::Invoke(node, *this);
}

}  // namespace detail

void SetUnobservedExceptionHandler(std::function<void(std::exception_ptr)> handler) { Handler() = std::move(handler); }

namespace detail {
// Set while PlayerLoop::Clear wakes waiters with a cancellation of its own.
thread_local bool discardingCancellations = false;
}  // namespace detail

void ReportUnobservedException(std::exception_ptr e) {
    if (detail::discardingCancellations && IsCancellation(e)) return;
    RunOnMainThread([e = std::move(e)] {
        if (auto& h = Handler())
            h(e);
        else
            engine::Console::Exception(e);
    });
}

std::exception_ptr MakeCanceledException() {
    return std::make_exception_ptr(OperationCanceledException("The operation was canceled."));
}

void ThrowCanceled() { throw OperationCanceledException("The operation was canceled."); }

bool IsCancellation(const std::exception_ptr& e) noexcept {
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

void AsyncVoid::promise_type::unhandled_exception() const noexcept {
    RunOnMainThread([e = std::current_exception()] { engine::ReportUnhandledError(e); });
}

}  // namespace vorn::task
