#pragma once
// Task<T>: an eager coroutine with shared completion state.
//
// Calling a Task coroutine runs it synchronously up to its first suspension.
// The Task it returns is a cheap, copyable handle to ref-counted state, so it
// can be stored, queried and awaited from several places; the coroutine frame
// itself is destroyed as soon as the body finishes. A fault is stored in the
// task and rethrown where it is awaited (or by GetResult), never from the call.
// Awaiting a completed task continues inline; otherwise the awaiter resumes on
// the thread that completes the task (the main thread unless the body switched
// to the thread pool).
//
// A cancellation travels as a status: no exception is made until a caller's
// co_await (or GetResult, Exception, the unobserved hook) needs one, and the
// library's own coroutines pass outcomes on without throwing.
//
// Coroutine parameters are taken by value (or Ref): a reference parameter
// would dangle once the caller's expression ends while the body still waits.

#include <atomic>
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"

namespace vorn::task {

enum class TaskStatus { Pending, Succeeded, Faulted, Canceled };

template <class T = void>
class Task;
template <class T = void>
class CompletionSource;

// Receives faults and cancellations of forgotten tasks. Null restores the
// default, which logs through the engine console. Always called on the main
// thread.
void SetUnobservedExceptionHandler(std::function<void(std::exception_ptr)> handler);
void ReportUnobservedException(std::exception_ptr e);

// The OperationCanceledException every canceled wait throws. It captures no
// stack: a cancellation is control flow, not a fault.
std::exception_ptr MakeCanceledException();
[[noreturn]] void ThrowCanceled();
bool IsCancellation(const std::exception_ptr& e) noexcept;

namespace detail {

const std::string& CanceledMessage() noexcept;

// ThrowCanceled in the caller's own frame: the throw is most of what a
// canceled co_await costs, and every frame between it and the catch is
// unwound twice.
[[noreturn, gnu::always_inline]] inline void ThrowCanceledHere() {
    throw OperationCanceledException(NoStackTrace{}, CanceledMessage());
}

template <class T>
concept Void = std::is_void_v<T>;
template <class T>
concept NonVoid = !std::is_void_v<T>;

class TaskStateBase;

// How a task that did not succeed ended. A cancellation needs no exception:
// `error` is null unless one was thrown or given.
struct Failure {
    TaskStatus status = TaskStatus::Succeeded;
    std::exception_ptr error;

    // A fault, or a cancellation when `e` is an OperationCanceledException.
    static Failure FromError(std::exception_ptr e) noexcept;
    static Failure Canceled() noexcept { return {TaskStatus::Canceled, nullptr}; }

    explicit operator bool() const noexcept { return status != TaskStatus::Succeeded; }
    // The exception to throw or report: the stored one, or a new cancellation.
    std::exception_ptr Exception() const noexcept;
};

// Where forgotten tasks report.
void ReportUnobserved(Failure failure);

// An entry of a task's continuation list. Awaiters embed one (no allocation);
// callbacks allocate one that the state owns until it runs.
struct Continuation {
    Continuation* next = nullptr;
    void (*invoke)(Continuation* self, TaskStateBase& state) noexcept = nullptr;
    // Frees an owned entry that never ran (state released while pending).
    void (*discard)(Continuation* self) noexcept = nullptr;
};

class TaskStateBase {
public:
    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;
    virtual ~TaskStateBase();

    // Atomic: a task may complete on a pool thread while the main thread holds it.
    void RetainRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseRef() const noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    bool IsAlive() const noexcept { return true; }
    bool IsUnique() const noexcept { return refs_.load(std::memory_order_acquire) == 1; }

    TaskStatus Status() const noexcept;
    bool IsCompleted() const noexcept { return status_.load(std::memory_order_acquire) >= kSucceeded; }
    // How a completed task failed; Succeeded while pending or after success.
    Failure GetFailure() const noexcept;
    // Rethrows a stored fault or cancellation (a canceled task without one
    // throws a new one); throws InvalidOperationException while pending.
    // Inline, so that the throw starts in the awaiting frame.
    void ThrowIfNotSucceeded() const {
        const int status = status_.load(std::memory_order_acquire);
        if (status == kSucceeded) return;
        if (status < kSucceeded) ThrowPending();
        if (status == kCanceled && !error_) ThrowCanceledHere();
        std::rethrow_exception(error_);
    }

    // Claims the right to complete (first caller wins).
    bool TryReserve() noexcept;
    // After a successful reserve: stores the outcome and publishes. An error
    // that is an OperationCanceledException cancels.
    void PublishError(std::exception_ptr e) noexcept;
    void PublishFailure(Failure f) noexcept;
    void PublishCanceled() noexcept;
    void PublishSuccess() noexcept;
    // For the owning coroutine: the outcome its body ended with (stored by
    // unhandled_exception or Fail), published at its end.
    void StoreError(std::exception_ptr e) noexcept { StoreFailure(Failure::FromError(std::move(e))); }
    void StoreFailure(Failure f) noexcept;
    void PublishFromCoroutine() noexcept { Publish(ending_); }

    // False when already completed: the caller continues itself.
    bool TryAddContinuation(Continuation* c) noexcept;
    // Runs `fn` on completion, inline when already completed.
    void OnCompleted(std::function<void(TaskStateBase&)> fn);

private:
    static constexpr int kPending = 0, kCompleting = 1, kSucceeded = 2, kFaulted = 3, kCanceled = 4;
    static int Code(TaskStatus s) noexcept {
        return s == TaskStatus::Faulted ? kFaulted : s == TaskStatus::Canceled ? kCanceled : kSucceeded;
    }
    void Publish(int status) noexcept;
    [[noreturn]] static void ThrowPending();

    mutable std::atomic<int> refs_{0};
    std::atomic<int> status_{kPending};
    std::atomic<Continuation*> head_{nullptr};
    std::exception_ptr error_;
    int ending_ = kSucceeded;  // the owning coroutine's outcome, before it is published
};

template <class T>
class TaskState final : public TaskStateBase {
public:
    std::optional<T> value;
};

template <>
class TaskState<void> final : public TaskStateBase {};

template <class T>
using StateRef = Ref<TaskState<T>>;

template <class T>
Task<T> MakeTask(StateRef<T> s) noexcept;

struct TaskAccess;

template <class T>
class TaskAwaiter : public Continuation {
public:
    TaskAwaiter(StateRef<T> s, bool mayMove) noexcept : state_(std::move(s)), mayMove_(mayMove) {}

    bool await_ready() const noexcept { return !state_ || state_->IsCompleted(); }
    bool await_suspend(std::coroutine_handle<> h) noexcept {
        handle_ = h;
        invoke = &Resume;
        return state_->TryAddContinuation(this);
    }
    T await_resume() {
        if constexpr (std::is_void_v<T>) {
            if (state_) state_->ThrowIfNotSucceeded();
        } else {
            if (!state_) return T{};
            state_->ThrowIfNotSucceeded();
            // The last holder of the result may take it.
            if (mayMove_ && state_->IsUnique()) return std::move(*state_->value);
            return *state_->value;
        }
    }

private:
    static void Resume(Continuation* self, TaskStateBase&) noexcept {
        static_cast<TaskAwaiter*>(self)->handle_.resume();
    }
    StateRef<T> state_;
    std::coroutine_handle<> handle_;
    bool mayMove_;
};

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
        // Free the frame (and the parameters it holds) before anyone continues.
        auto state = std::move(h.promise().state);
        h.destroy();
        state->PublishFromCoroutine();
    }
    void await_resume() const noexcept {}
};

// Waits for a task without rethrowing its fault or cancellation; the library's
// own coroutines read the outcome and pass it on with Fail.
template <class T>
class SettleAwaiter : public Continuation {
public:
    explicit SettleAwaiter(StateRef<T> s) noexcept : state_(std::move(s)) {}

    bool await_ready() const noexcept { return !state_ || state_->IsCompleted(); }
    bool await_suspend(std::coroutine_handle<> h) noexcept {
        handle_ = h;
        invoke = &Resume;
        return state_->TryAddContinuation(this);
    }
    void await_resume() const noexcept {}

private:
    static void Resume(Continuation* self, TaskStateBase&) noexcept {
        static_cast<SettleAwaiter*>(self)->handle_.resume();
    }
    StateRef<T> state_;
    std::coroutine_handle<> handle_;
};

// Ends a library coroutine with `failure` as a throw out of its body would,
// without the throw:
//   Task<T>:  co_return detail::Fail{failure};
//   Task<>:   co_await detail::Fail{failure}; co_return;
// (The co_await only stores it; the body must end right after. Destroying
// the frame from a suspension instead is not safe: g++ 12 then destroys
// temporaries of earlier co_awaits a second time; for the same reason Fail
// is not an aggregate: g++ 12 destroys a braced aggregate awaiter twice.)
struct Fail {
    explicit Fail(Failure f) noexcept : failure(std::move(f)) {}
    Failure failure;

    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) noexcept {
        h.promise().state->StoreFailure(std::move(failure));
        return false;
    }
    void await_resume() const noexcept {}
};

template <class T>
struct PromiseBase {
    StateRef<T> state{new TaskState<T>};

    Task<T> get_return_object() noexcept { return MakeTask<T>(state); }
    std::suspend_never initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { state->StoreError(std::current_exception()); }
};

template <class T>
struct TaskPromise : PromiseBase<T> {
    template <class U = T>
    void return_value(U&& v) {
        this->state->value.emplace(std::forward<U>(v));
    }
    void return_value(Fail f) noexcept { this->state->StoreFailure(std::move(f.failure)); }
};

template <>
struct TaskPromise<void> : PromiseBase<void> {
    void return_void() const noexcept {}
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using ValueType = T;

    // A default Task is a completed one (with a value-initialised result).
    Task() noexcept = default;

    TaskStatus Status() const noexcept { return state_ ? state_->Status() : TaskStatus::Succeeded; }
    bool IsCompleted() const noexcept { return Status() != TaskStatus::Pending; }
    bool IsCompletedSuccessfully() const noexcept { return Status() == TaskStatus::Succeeded; }
    bool IsFaulted() const noexcept { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const noexcept { return Status() == TaskStatus::Canceled; }
    // The stored fault or cancellation (a canceled task without a stored one
    // gives a new OperationCanceledException), null otherwise.
    std::exception_ptr Exception() const noexcept { return state_ ? state_->GetFailure().Exception() : nullptr; }

    // The result of a completed task; rethrows its fault or cancellation,
    // throws InvalidOperationException while pending.
    decltype(auto) GetResult() const {
        if constexpr (std::is_void_v<T>) {
            if (state_) state_->ThrowIfNotSucceeded();
        } else {
            static const T empty{};
            if (!state_) return static_cast<const T&>(empty);
            state_->ThrowIfNotSucceeded();
            return static_cast<const T&>(*state_->value);
        }
    }

    // Nobody awaits this task: a fault or cancellation goes to the
    // unobserved-exception handler.
    void Forget() const {
        if (!state_) return;
        state_->OnCompleted([](detail::TaskStateBase& s) {
            if (auto f = s.GetFailure()) detail::ReportUnobserved(std::move(f));
        });
    }

    // Runs `fn(task)` once the task completes (inline when it already has).
    template <class F>
    void ContinueWith(F fn) const {
        if (!state_) {
            fn(*this);
            return;
        }
        state_->OnCompleted([fn = std::move(fn)](detail::TaskStateBase& s) mutable {
            fn(Task(detail::StateRef<T>(static_cast<detail::TaskState<T>*>(&s))));
        });
    }

    auto operator co_await() const& noexcept { return detail::TaskAwaiter<T>(state_, false); }
    auto operator co_await() && noexcept { return detail::TaskAwaiter<T>(std::move(state_), true); }

    template <detail::NonVoid U = T>
    static Task FromResult(std::type_identity_t<U> value) {
        detail::StateRef<T> s(new detail::TaskState<T>);
        s->value.emplace(std::move(value));
        s->TryReserve();
        s->PublishSuccess();
        return Task(std::move(s));
    }
    template <detail::Void U = T>
    static Task CompletedTask() {
        detail::StateRef<T> s(new detail::TaskState<T>);
        s->TryReserve();
        s->PublishSuccess();
        return Task(std::move(s));
    }
    static Task FromException(std::exception_ptr e) {
        detail::StateRef<T> s(new detail::TaskState<T>);
        s->TryReserve();
        s->PublishError(std::move(e));
        return Task(std::move(s));
    }
    template <std::derived_from<std::exception> E>
    static Task FromException(E e) {
        return FromException(std::make_exception_ptr(std::move(e)));
    }
    static Task FromCanceled() {
        detail::StateRef<T> s(new detail::TaskState<T>);
        s->TryReserve();
        s->PublishCanceled();
        return Task(std::move(s));
    }

private:
    friend Task detail::MakeTask<T>(detail::StateRef<T>) noexcept;
    friend class CompletionSource<T>;
    friend struct detail::TaskAccess;
    explicit Task(detail::StateRef<T> s) noexcept : state_(std::move(s)) {}

    detail::StateRef<T> state_;
};

template <class T>
Task<T> detail::MakeTask(StateRef<T> s) noexcept {
    return Task<T>(std::move(s));
}

// Fire and forget: see Task::Forget.
template <class T>
void Forget(const Task<T>& task) {
    task.Forget();
}

// A task completed by hand. Copies share the same task; the first
// completion wins and later ones return false.
template <class T>
class CompletionSource {
public:
    CompletionSource() : state_(new detail::TaskState<T>) {}

    ::vorn::task::Task<T> Task() const noexcept { return ::vorn::task::Task<T>(state_); }

    template <detail::NonVoid U = T>
    bool TrySetResult(std::type_identity_t<U> value) const {
        if (!state_->TryReserve()) return false;
        state_->value.emplace(std::move(value));
        state_->PublishSuccess();
        return true;
    }
    template <detail::Void U = T>
    bool TrySetResult() const {
        if (!state_->TryReserve()) return false;
        state_->PublishSuccess();
        return true;
    }
    bool TrySetException(std::exception_ptr e) const {
        if (!state_->TryReserve()) return false;
        state_->PublishError(std::move(e));
        return true;
    }
    bool TrySetCanceled() const {
        if (!state_->TryReserve()) return false;
        state_->PublishCanceled();
        return true;
    }

private:
    friend struct detail::TaskAccess;
    detail::StateRef<T> state_;
};

namespace detail {

struct TaskAccess {
    template <class T>
    static const StateRef<T>& State(const Task<T>& t) noexcept {
        return t.state_;
    }
    template <class T>
    static const StateRef<T>& State(const CompletionSource<T>& s) noexcept {
        return s.state_;
    }
};

template <class T>
SettleAwaiter<T> Settle(const Task<T>& task) noexcept {
    return SettleAwaiter<T>(TaskAccess::State(task));
}

// Succeeded for a task that succeeded (or is pending).
template <class T>
Failure FailureOf(const Task<T>& task) noexcept {
    const auto& s = TaskAccess::State(task);
    return s ? s->GetFailure() : Failure{};
}

// Completes `source` the way another task failed; false when it already completed.
template <class T>
bool TrySetFailure(const CompletionSource<T>& source, Failure f) noexcept {
    const auto& s = TaskAccess::State(source);
    if (!s->TryReserve()) return false;
    s->PublishFailure(std::move(f));
    return true;
}

// The result of a task that succeeded, moved out when nothing else holds it.
template <NonVoid T>
T TakeResult(Task<T>&& task) {
    const auto& s = TaskAccess::State(task);
    if (!s) return T{};
    if (s->IsUnique()) return std::move(*s->value);
    return *s->value;
}

}  // namespace detail

// A fire-and-forget coroutine: it starts at the call and nobody awaits it; a
// fault (or cancellation) that escapes it goes to the engine's unhandled-error
// report.
struct AsyncVoid {
    struct promise_type {
        AsyncVoid get_return_object() const noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept;
    };
};

}  // namespace vorn::task
