/*
 * Completes tasks, runs what waits on them, and routes errors that nobody observed to the main
 * thread. A completer first reserves the state, writes the result or error, then publishes; a
 * coroutine stores its outcome and publishes at its end without reserving. Publishing swaps the
 * continuation list for a sentinel, so a waiter either gets onto the list and is run from there,
 * or is refused and continues by itself. Cancellation is recognised by exception type, so an error
 * given as a fault can still end a task as canceled.
 */
#include "platform/task/Task.h"

#include <cxxabi.h>

#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>

#include "platform/rt/Console.h"
#include "platform/task/PlayerLoop.h"

namespace vorn::task {
namespace {

// Marks a continuation list that has been run: nothing can be added any more.
detail::Continuation* Done() noexcept {
    // Only its address matters: it is compared against, never invoked or linked into a list.
    static detail::Continuation done;
    return &done;
}

// Heap-allocated and self-freeing: exactly one of Invoke and Discard runs for a node, and either
// one deletes it.
struct CallbackNode : detail::Continuation {
    explicit CallbackNode(std::function<void(detail::TaskStateBase&)> f) : fn(std::move(f)) {
        invoke = &Invoke;
        discard = &Discard;
    }
    static void Invoke(Continuation* self, detail::TaskStateBase& state) noexcept {
        auto* node = static_cast<CallbackNode*>(self);
        try {
            // Invoke is noexcept, so an exception leaving the callback would terminate the
            // process; it is reported instead.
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

// Off the main thread `fn` runs only when the inbox is drained, so it must own whatever it
// captures.
void RunOnMainThread(std::function<void()> fn) {
    if (PlayerLoop::IsMainThread())
        fn();
    else
        PlayerLoop::PostFromAnyThread(std::move(fn));
}

// Whether a thrown type is OperationCanceledException or derives from it, read
// from its type information; empty when only a rethrow can tell (several bases).
#if defined(__GLIBCXX__)
std::optional<bool> IsCancellationType(const std::type_info* type) noexcept {
    static const std::type_info& canceled = typeid(OperationCanceledException);
    // Climbs single-inheritance links without throwing. For a std::runtime_error it steps to
    // std::exception, which has no base, and returns false; a thrown int returns false at once.
    while (type) {
        if (*type == canceled) return true;
        if (auto* single = dynamic_cast<const abi::__si_class_type_info*>(type)) {
            type = single->__base_type;
            continue;
        }
        if (dynamic_cast<const abi::__vmi_class_type_info*>(type)) return std::nullopt;
        return false;
    }
    return false;
}
#endif

}  // namespace

namespace detail {

TaskStateBase::~TaskStateBase() {
    // Only owned callbacks can remain: an awaiter keeps the state alive.
    Continuation* c = head_.load(std::memory_order_acquire);
    while (c && c != Done()) {
        // Read first, because discard deletes the node.
        Continuation* next = c->next;
        if (c->discard) c->discard(c);
        c = next;
    }
}

TaskStatus TaskStateBase::Status() const noexcept {
    // A reserved but unpublished state (kCompleting) falls to the default and still reads as
    // Pending. The acquire load pairs with the release store in Publish, so whoever sees a final
    // status also sees the error or value written before it.
    switch (status_.load(std::memory_order_acquire)) {
        case kSucceeded:
            return TaskStatus::Succeeded;
        case kFaulted:
            return TaskStatus::Faulted;
        case kCanceled:
            return TaskStatus::Canceled;
        default:
            return TaskStatus::Pending;
    }
}

Failure TaskStateBase::GetFailure() const noexcept {
    switch (status_.load(std::memory_order_acquire)) {
        case kFaulted:
            return {TaskStatus::Faulted, error_};
        case kCanceled:
            return {TaskStatus::Canceled, error_};
        default:
            return {};
    }
}

void TaskStateBase::ThrowPending() { throw InvalidOperationException("The task has not completed yet."); }

bool TaskStateBase::TryReserve() noexcept {
    int expected = kPending;
    return status_.compare_exchange_strong(expected, kCompleting, std::memory_order_acq_rel);
}

void TaskStateBase::PublishError(std::exception_ptr e) noexcept { PublishFailure(Failure::FromError(std::move(e))); }

void TaskStateBase::PublishFailure(Failure f) noexcept {
    // Must precede Publish: readers look at the error as soon as the status is final.
    error_ = std::move(f.error);
    Publish(Code(f.status));
}

void TaskStateBase::PublishCanceled() noexcept { Publish(kCanceled); }

void TaskStateBase::PublishSuccess() noexcept { Publish(kSucceeded); }

void TaskStateBase::StoreFailure(Failure f) noexcept {
    error_ = std::move(f.error);
    // The status stays pending here; FinalAwaiter publishes this code once the frame is destroyed.
    ending_ = Code(f.status);
}

void TaskStateBase::Publish(int status) noexcept {
    // Keep the state alive while continuations drop their handles.
    Ref<TaskStateBase> self(this);
    // Stored before the list is closed: a waiter that finds the sentinel continues at once and
    // needs the final status.
    status_.store(status, std::memory_order_release);
    Continuation* list = head_.exchange(Done(), std::memory_order_acq_rel);
    // The list is last-in first; continue in the order of awaiting.
    Continuation* ordered = nullptr;
    // Waiters A, B, C were pushed as C, B, A; relinking each at the front restores A, B, C.
    while (list) {
        Continuation* next = list->next;
        list->next = ordered;
        ordered = list;
        list = next;
    }
    while (ordered) {
        // Read before invoke, which may delete the callback node or resume a coroutine whose frame
        // holds the awaiter.
        Continuation* next = ordered->next;
        ordered->invoke(ordered, *this);
        ordered = next;
    }
}

// `c->invoke` must be set before the call, since another thread may run the entry as soon as it is
// linked. A failed exchange reloads `head`, so the sentinel is checked again on each try. On false
// the caller keeps ownership of `c`.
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
    // A callback added while Publish is still running the list lands here and runs immediately,
    // ahead of the entries not yet reached.
    if (!TryAddContinuation(node)) CallbackNode::Invoke(node, *this);
}

}  // namespace detail

void SetUnobservedExceptionHandler(std::function<void(std::exception_ptr)> handler) { Handler() = std::move(handler); }

namespace detail {

thread_local bool discardingCancellations = false;

const std::string& CanceledMessage() noexcept {
    static const std::string message = "The operation was canceled.";
    return message;
}

Failure Failure::FromError(std::exception_ptr e) noexcept {
    const TaskStatus status = IsCancellation(e) ? TaskStatus::Canceled : TaskStatus::Faulted;
    return {status, std::move(e)};
}

std::exception_ptr Failure::Exception() const noexcept {
    if (error || status != TaskStatus::Canceled) return error;
    try {
        return MakeCanceledException();
    } catch (...) {
        return std::current_exception();
    }
}

void ReportUnobserved(Failure failure) {
    // Tested before the hop to the main thread, because the flag is per thread and set only while
    // PlayerLoop::Clear runs.
    if (discardingCancellations && failure.status == TaskStatus::Canceled) return;
    auto e = failure.Exception();
    RunOnMainThread([e = std::move(e)] {
        // The handler is looked up when the report runs, so one installed after the failure was
        // queued still receives it.
        if (auto& h = Handler())
            h(e);
        else
            engine::Console::Exception(e);
    });
}

}  // namespace detail

void ReportUnobservedException(std::exception_ptr e) {
    detail::ReportUnobserved(detail::Failure::FromError(std::move(e)));
}

std::exception_ptr MakeCanceledException() {
    return std::make_exception_ptr(OperationCanceledException(NoStackTrace{}, detail::CanceledMessage()));
}

void ThrowCanceled() { detail::ThrowCanceledHere(); }

bool IsCancellation(const std::exception_ptr& e) noexcept {
    if (!e) return false;
#if defined(__GLIBCXX__)
    // Settles most types without a throw; an undecided type goes on to the rethrow below.
    if (auto known = IsCancellationType(e.__cxa_exception_type())) return *known;
#endif
    try {
        std::rethrow_exception(e);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

void AsyncVoid::promise_type::unhandled_exception() const noexcept {
    // The exception is captured now because it is current only while it is being handled, and the
    // report may run later.
    RunOnMainThread([e = std::current_exception()] { engine::ReportUnhandledError(e); });
}

}  // namespace vorn::task
