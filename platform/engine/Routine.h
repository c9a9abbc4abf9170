#pragma once
// Frame routines: coroutines owned by a behaviour and resumed by the frame
// loop in the update step, after the behaviours' Update. The first step runs
// inside StartRoutine. A routine ends when its body returns, when it throws
// (the error is logged), when it is stopped, or silently when its owner's
// object is deactivated or the owner is destroyed.
//
//   Routine Blink(Ref<SceneObject> o) {
//       while (true) { co_await WaitSeconds(0.5f); o->SetActive(!o->ActiveSelf()); }
//   }
//   behaviour->StartRoutine(Blink(obj));
//
// Inside a routine one can co_await: NextFrame{}, WaitSeconds(s) (game time),
// WaitSecondsRealtime(s), WaitUntil(pred), another Routine (started on the
// same owner when not yet started) and an AsyncOperation.

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/rt/Ref.h"

namespace vorn::task {
class AsyncOperation;
}

namespace vorn::engine {

class Behaviour;

namespace detail {
class RoutineCore;
struct RoutinePromise;
}  // namespace detail

// Resume in the next frame.
struct NextFrame {};
// Resume once this many seconds of scaled game time have passed.
struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
};
// Resume once this many seconds of real time have passed (time scale ignored).
struct WaitSecondsRealtime {
    explicit WaitSecondsRealtime(float s) : seconds(s) {}
    float seconds;
};
// Resume in the first frame in which the predicate holds (not at all when it
// holds already).
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};

class Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    explicit Routine(Ref<detail::RoutineCore> core) : core_(std::move(core)) {}

    bool IsValid() const { return core_.Get() != nullptr; }
    bool IsStarted() const;
    // Finished, failed or stopped.
    bool IsDone() const;
    bool IsRunning() const { return IsStarted() && !IsDone(); }
    // The owning behaviour while the routine runs, else null.
    Behaviour* Owner() const;

    detail::RoutineCore* Core() const { return core_.Get(); }
    // Keeps an object (the callable a routine was made from) alive as long as the routine.
    void KeepAlive(std::shared_ptr<void> holder);

    friend bool operator==(const Routine& a, const Routine& b) { return a.core_.Get() == b.core_.Get(); }

private:
    Ref<detail::RoutineCore> core_;
};

namespace detail {

struct WaitAwaiter {
    RoutineCore* core;
    bool readyNow;
    std::function<bool()> ready;

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
};

struct RoutinePromise {
    RoutineCore* core = nullptr;

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    WaitAwaiter await_transform(NextFrame);
    WaitAwaiter await_transform(WaitSeconds w);
    WaitAwaiter await_transform(WaitSecondsRealtime w);
    WaitAwaiter await_transform(WaitUntil w);
    WaitAwaiter await_transform(Routine nested);
    WaitAwaiter await_transform(const Ref<task::AsyncOperation>& op);
    template <class Op>
    requires(!std::is_same_v<Op, task::AsyncOperation> && std::is_base_of_v<task::AsyncOperation, Op>) WaitAwaiter
        await_transform(const Ref<Op>& op) {
        return await_transform(Ref<task::AsyncOperation>(op));
    }
};

class RoutineCore : public RefCounted {
public:
    ~RoutineCore() override;

    std::coroutine_handle<RoutinePromise> handle;
    Behaviour* owner = nullptr;
    std::function<bool()> wait;  // polled once per frame while suspended
    int suspendFrame = 0;
    Ref<RoutineCore> awaited;       // nested routine this one waits for
    RoutineCore* waiter = nullptr;  // routine waiting for this one
    bool ownsAwaited = false;       // the nested routine was started by the await
    std::shared_ptr<void> keepAlive;
    bool started = false, done = false, running = false, stopRequested = false;

    void DestroyFrame();
};

// Engine side.
void StartRoutineCore(const Ref<RoutineCore>& core, Behaviour* owner);
void StopRoutineCore(RoutineCore* core);
void StopRoutinesOf(const Behaviour* owner);
void RunRoutines();
void ClearRoutines();

}  // namespace detail
}  // namespace vorn::engine
