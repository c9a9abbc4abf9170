#pragma once
// Waiting on the frame: Yield, NextFrame, DelayFrame, Delay, WaitUntil and
// WaitWhile. Each returns an awaiter that waits inside the awaiting
// coroutine's frame (nothing is allocated per frame); `.AsTask()` or a
// conversion to Task<> makes a task of it. Each takes an optional token:
// cancelling it wakes the waiter at once with OperationCanceledException, as
// does clearing the player loop.

#include <coroutine>
#include <exception>
#include <utility>

#include "platform/rt/Time.h"
#include "platform/task/Cancellation.h"
#include "platform/task/PlayerLoop.h"
#include "platform/task/Task.h"
#include "platform/task/detail/LoopNode.h"

namespace vorn::task {

enum class DelayType {
    GameTime,  // scaled time: a time scale of 0 holds the delay
    Unscaled,  // frame time regardless of the time scale
    Realtime,  // the real-time clock (Time::RealtimeSinceStartup)
};

namespace detail {

// Shared mechanics: `Derived::Ready()` is asked when awaited (true: no
// suspension), `Derived::Begin()` when suspending, `Derived::Poll()` at every
// run of the timing (true: resume).
template <class Derived>
class FrameWaiter : public LoopNode {
public:
    FrameWaiter(Timing timing, CancellationToken token) noexcept : timing_(timing), token_(std::move(token)) {
        run = &Run;
    }
    FrameWaiter(FrameWaiter&& o) noexcept : LoopNode(o), timing_(o.timing_), token_(std::move(o.token_)) {}

    bool await_ready() {
        if (token_.IsCancellationRequested()) {
            canceled_ = true;
            return true;
        }
        return Self().Ready();
    }
    void await_suspend(std::coroutine_handle<> h) {
        handle_ = h;
        Self().Begin();
        if (token_.CanBeCanceled()) registration_ = token_.Register([this] { OnCancel(); });
        Enqueue(timing_, this);
    }
    void await_resume() {
        registration_.Dispose();
        if (canceled_) ThrowCanceledHere();
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }
    // How the wait ended, for awaiting without a throw (see Settle).
    Failure TakeFailure() noexcept {
        registration_.Dispose();
        if (canceled_) return Failure::Canceled();
        if (error_) return Failure::FromError(std::exchange(error_, nullptr));
        return {};
    }

    Task<> AsTask() && { return Await(std::move(Self())); }
    operator Task<>() && { return Await(std::move(Self())); }

protected:
    bool Ready() { return false; }
    void Begin() {}

private:
    Derived& Self() noexcept { return static_cast<Derived&>(*this); }

    static Task<> Await(Derived waiter);

    static void Run(LoopNode* node, bool drop) {
        auto* self = static_cast<FrameWaiter*>(node);
        if (drop) {
            self->canceled_ = true;
        } else {
            bool done;
            try {
                done = self->Self().Poll();
            } catch (...) {
                self->error_ = std::current_exception();
                done = true;
            }
            if (!done) {
                Enqueue(self->timing_, self);
                return;
            }
        }
        self->handle_.resume();
    }
    void OnCancel() {
        Unlink(this);
        canceled_ = true;
        handle_.resume();
    }

    Timing timing_;
    CancellationToken token_;
    CancellationTokenRegistration registration_;
    std::coroutine_handle<> handle_;
    std::exception_ptr error_;
    bool canceled_ = false;
};

// Awaits a frame wait without a throw: the co_await gives how it ended.
template <class Derived>
class SettleFrameAwaiter {
public:
    explicit SettleFrameAwaiter(FrameWaiter<Derived>& w) noexcept : waiter_(w) {}
    bool await_ready() { return waiter_.await_ready(); }
    void await_suspend(std::coroutine_handle<> h) { waiter_.await_suspend(h); }
    Failure await_resume() noexcept { return waiter_.TakeFailure(); }

private:
    FrameWaiter<Derived>& waiter_;
};

template <class Derived>
SettleFrameAwaiter<Derived> Settle(FrameWaiter<Derived>& waiter) noexcept {
    return SettleFrameAwaiter<Derived>(waiter);
}

template <class Derived>
Task<> FrameWaiter<Derived>::Await(Derived waiter) {
    Failure f = co_await Settle(waiter);
    if (f) co_await Fail{std::move(f)};
}

class YieldAwaiter : public FrameWaiter<YieldAwaiter> {
public:
    using FrameWaiter::FrameWaiter;
    bool Poll() const noexcept { return true; }
};

class FrameCountAwaiter : public FrameWaiter<FrameCountAwaiter> {
public:
    FrameCountAwaiter(int frames, Timing timing, CancellationToken token) noexcept
        : FrameWaiter(timing, std::move(token)), frames_(frames) {}
    void Begin() noexcept { start_ = engine::Time::FrameCount(); }
    bool Poll() const noexcept { return engine::Time::FrameCount() - start_ >= frames_; }

private:
    int frames_;
    int start_ = 0;
};

class DelayAwaiter : public FrameWaiter<DelayAwaiter> {
public:
    DelayAwaiter(float seconds, DelayType type, Timing timing, CancellationToken token) noexcept
        : FrameWaiter(timing, std::move(token)), seconds_(seconds), type_(type) {}
    void Begin() {
        if (type_ == DelayType::Realtime) start_ = engine::Time::RealtimeSinceStartup();
    }
    bool Poll() {
        switch (type_) {
            case DelayType::GameTime:
                elapsed_ += engine::Time::DeltaTime();
                break;
            case DelayType::Unscaled:
                elapsed_ += engine::Time::UnscaledDeltaTime();
                break;
            case DelayType::Realtime:
                return engine::Time::RealtimeSinceStartup() - start_ >= seconds_;
        }
        return elapsed_ >= seconds_;
    }

private:
    float seconds_;
    DelayType type_;
    float elapsed_ = 0;
    double start_ = 0;
};

template <class Pred, bool Until>
class PredicateAwaiter : public FrameWaiter<PredicateAwaiter<Pred, Until>> {
public:
    PredicateAwaiter(Pred pred, Timing timing, CancellationToken token)
        : FrameWaiter<PredicateAwaiter>(timing, std::move(token)), pred_(std::move(pred)) {}
    bool Ready() { return Poll(); }
    bool Poll() { return static_cast<bool>(pred_()) == Until; }

private:
    Pred pred_;
};

}  // namespace detail

// Resumes at the next run of `timing` (next frame when called during it).
inline detail::YieldAwaiter Yield(Timing timing = Timing::Update, CancellationToken token = {}) {
    return detail::YieldAwaiter(timing, std::move(token));
}
inline detail::YieldAwaiter Yield(CancellationToken token) { return Yield(Timing::Update, std::move(token)); }

// Resumes at `timing` of a later frame than the current one, even when
// `timing` has not run yet in this frame.
inline detail::FrameCountAwaiter NextFrame(Timing timing = Timing::Update, CancellationToken token = {}) {
    return detail::FrameCountAwaiter(1, timing, std::move(token));
}
inline detail::FrameCountAwaiter NextFrame(CancellationToken token) {
    return NextFrame(Timing::Update, std::move(token));
}

// Resumes at `timing` of the frame `frames` after the current one.
inline detail::FrameCountAwaiter DelayFrame(int frames, Timing timing = Timing::Update, CancellationToken token = {}) {
    return detail::FrameCountAwaiter(frames, timing, std::move(token));
}
inline detail::FrameCountAwaiter DelayFrame(int frames, CancellationToken token) {
    return DelayFrame(frames, Timing::Update, std::move(token));
}

// Resumes at the first Update after `seconds` have passed, counting the
// frames after the call (a delay of 0 or less waits for the next Update).
inline detail::DelayAwaiter Delay(float seconds, DelayType type = DelayType::GameTime, CancellationToken token = {}) {
    return detail::DelayAwaiter(seconds, type, Timing::Update, std::move(token));
}
inline detail::DelayAwaiter Delay(float seconds, CancellationToken token) {
    return Delay(seconds, DelayType::GameTime, std::move(token));
}

// Tested when awaited (true continues at once), then at every Update. A
// predicate that throws ends the wait with its exception.
template <class Pred>
detail::PredicateAwaiter<Pred, true> WaitUntil(Pred pred, CancellationToken token = {}) {
    return detail::PredicateAwaiter<Pred, true>(std::move(pred), Timing::Update, std::move(token));
}
template <class Pred>
detail::PredicateAwaiter<Pred, false> WaitWhile(Pred pred, CancellationToken token = {}) {
    return detail::PredicateAwaiter<Pred, false>(std::move(pred), Timing::Update, std::move(token));
}

}  // namespace vorn::task
