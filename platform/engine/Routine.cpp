/*
 * Runs coroutines in frame steps. Starting a routine runs it at once up to its first suspension;
 * each co_await then leaves a condition in the core, which RunRoutines polls in later frames. A
 * routine that awaits another has no condition and is continued by Finish when the nested one
 * ends. The shared list keeps started routines alive until a RunRoutines pass removes the finished
 * ones.
 */
#include "platform/engine/Routine.h"

#include <algorithm>
#include <vector>

#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/task/AsyncOperation.h"

namespace vorn::engine {

bool Routine::IsStarted() const { return core_.Get() && core_->started; }
bool Routine::IsDone() const { return !core_.Get() || core_->done; }
Behaviour* Routine::Owner() const { return core_.Get() && !core_->done ? core_->owner : nullptr; }
void Routine::KeepAlive(std::shared_ptr<void> holder) {
    if (core_.Get()) core_->keepAlive = std::move(holder);
}

namespace detail {
namespace {

// Running routines in the order they were started (never freed: behaviours
// released during static destruction still look here).
std::vector<Ref<RoutineCore>>& List() {
    static auto* list = new std::vector<Ref<RoutineCore>>();
    return *list;
}

void Resume(const Ref<RoutineCore>& c);

// Ends a routine and releases whoever waits for it. `natural` is true when the coroutine ran to
// its end, false when it was stopped. `done` is set before the frame is destroyed, so a destructor
// in the frame that stops this routine again finds nothing to do.
void Finish(const Ref<RoutineCore>& c, bool natural) {
    c->done = true;
    c->wait = nullptr;
    c->owner = nullptr;
    c->DestroyFrame();
    if (Ref<RoutineCore> child = std::move(c->awaited); child.Get()) {
        // Unlinked first, so that stopping the child does not come back to this routine. A child
        // that was already running when it was awaited is left to go on.
        child->waiter = nullptr;
        if (c->ownsAwaited) StopRoutineCore(child.Get());
    }
    RoutineCore* parent = std::exchange(c->waiter, nullptr);
    if (!parent || parent->awaited.Get() != c.Get() || parent->done) return;
    Ref<RoutineCore> p(parent);
    p->awaited = nullptr;
    if (natural && !p->stopRequested && !p->running) {
        Resume(p);
    } else {
        // Stopped from outside: the waiting routine goes on at the next routine step.
        p->wait = [] { return true; };
        // RunRoutines skips a routine until the frame count passes suspendFrame. In frame 10 this
        // stores 9, so the routine can go on within frame 10.
        p->suspendFrame = Time::FrameCount() - 1;
    }
}

void Resume(const Ref<RoutineCore>& c) {
    if (c->done || !c->handle) return;
    c->running = true;
    c->handle.resume();
    c->running = false;
    bool finished = c->handle.done();
    // A stop requested while the body ran takes effect here, once the coroutine is suspended and
    // its frame can be destroyed.
    if (finished || c->stopRequested) Finish(c, finished);
}

}  // namespace

// Members outlive the destructor body, so the frame's locals are destroyed while the holder in
// keepAlive still exists.
RoutineCore::~RoutineCore() { DestroyFrame(); }

void RoutineCore::DestroyFrame() {
    // The handle is cleared before the destroy, so a nested call cannot destroy the frame twice.
    if (auto h = std::exchange(handle, nullptr)) h.destroy();
}

Routine RoutinePromise::get_return_object() {
    auto c = MakeRef<RoutineCore>();
    c->handle = std::coroutine_handle<RoutinePromise>::from_promise(*this);
    core = c.Get();
    return Routine(std::move(c));
}

// The exception is logged and the coroutine then counts as run to its end, so a routine waiting
// for it continues.
void RoutinePromise::unhandled_exception() noexcept { Console::Exception(std::current_exception()); }

// After a stop request even a ready wait suspends, which hands control back to Resume to finish
// the routine; otherwise the body would run on.
bool WaitAwaiter::await_ready() const noexcept { return readyNow && !core->stopRequested; }

void WaitAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    // For a nested routine `ready` is empty, and RunRoutines passes over a core without a
    // condition.
    core->wait = std::move(ready);
    core->suspendFrame = Time::FrameCount();
}

WaitAwaiter RoutinePromise::await_transform(NextFrame) {
    return {core, false, [] { return true; }};
}

WaitAwaiter RoutinePromise::await_transform(WaitSeconds w) {
    // Scaled deltas summed as they come, as frames pass.
    return {core, false, [elapsed = 0.0, s = static_cast<double>(w.seconds)]() mutable {
                // The first delta added is that of the first poll, in a later frame. With deltas
                // of 0.2 a wait of 0.5 ends at the third poll, at 0.6. The small tolerance absorbs
                // rounding in the sum.
                elapsed += Time::DeltaTime();
                return elapsed + 1e-6 >= s;
            }};
}

WaitAwaiter RoutinePromise::await_transform(WaitSecondsRealtime w) {
    double start = Time::RealtimeSinceStartup();
    return {core, false,
            [start, s = static_cast<double>(w.seconds)] { return Time::RealtimeSinceStartup() - start + 1e-9 >= s; }};
}

WaitAwaiter RoutinePromise::await_transform(WaitUntil w) {
    if (!w.predicate) throw ArgumentNullException("predicate");
    // Tested at once: if it already holds, the routine continues without losing a frame.
    bool now = w.predicate();
    return {core, now, std::move(w.predicate)};
}

WaitAwaiter RoutinePromise::await_transform(Routine nested) {
    RoutineCore* child = nested.Core();
    // Awaiting an empty routine or itself continues at once, since a routine waiting for its own
    // end would never resume.
    if (!child || child == core) return {core, true, {}};
    if (!child->started) {
        if (!core->owner) return {core, true, {}};
        // This runs the child to its first suspension, and it may finish right here. The two are
        // linked only afterwards, so its Finish finds no waiter and the check below lets this
        // routine go on.
        StartRoutineCore(Ref<RoutineCore>(child), core->owner);
        core->ownsAwaited = true;
    } else {
        core->ownsAwaited = false;
    }
    if (child->done) return {core, true, {}};
    // Resumed when the nested routine ends.
    core->awaited = Ref<RoutineCore>(child);
    child->waiter = core;
    return {core, false, {}};
}

WaitAwaiter RoutinePromise::await_transform(const Ref<task::AsyncOperation>& op) {
    if (!op.Get() || op->IsDone()) return {core, true, {}};
    // The captured reference keeps the operation alive for as long as it is polled.
    return {core, false, [op] { return op->IsDone(); }};
}

void StartRoutineCore(const Ref<RoutineCore>& core, Behaviour* owner) {
    if (core->started) throw InvalidOperationException("The routine has already been started.");
    core->started = true;
    core->owner = owner;
    // Listed before the first resume, so a stop by owner during that first run already finds the
    // routine.
    List().push_back(core);
    Resume(core);
}

void StopRoutineCore(RoutineCore* core) {
    if (!core || core->done) return;
    if (!core->started) {
        // Marked as started too, so that a later attempt to start it throws instead of resuming a
        // destroyed frame.
        core->started = true;
        core->done = true;
        core->DestroyFrame();
        return;
    }
    if (core->running) {
        // A frame cannot be destroyed while it executes, so only a request is left for Resume.
        core->stopRequested = true;
        return;
    }
    Finish(Ref<RoutineCore>(core), false);
}

void StopRoutinesOf(const Behaviour* owner) {
    // Most behaviours that go to sleep or die run no routine: look before copying the list.
    auto& list = List();
    if (std::none_of(list.begin(), list.end(),
                     [owner](const Ref<RoutineCore>& c) { return c->owner == owner && !c->done; }))
        return;
    // Stopping runs destructors, which may start routines and grow the list, so the loop walks a
    // copy. Each entry is tested again because stopping a parent can already have ended its child.
    auto snapshot = list;
    for (auto& c : snapshot)
        if (c->owner == owner && !c->done) StopRoutineCore(c.Get());
}

void RunRoutines() {
    auto& list = List();
    // The count is fixed up front: routines started during this pass are not polled until the next
    // one. Access by index survives a reallocation of the list.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Ref<RoutineCore> c = list[i];
        if (c->done || c->running || !c->wait || Time::FrameCount() <= c->suspendFrame) continue;
        bool ready = false;
        try {
            ready = c->wait();
        } catch (...) {
            Console::Exception(std::current_exception());
            // A condition that throws ends its routine as stopped, so a waiting routine continues
            // at a following step.
            StopRoutineCore(c.Get());
            continue;
        }
        if (!ready) continue;
        c->wait = nullptr;
        Resume(c);
    }
    std::erase_if(list, [](const Ref<RoutineCore>& c) { return c->done; });
}

void ClearRoutines() {
    auto list = std::move(List());
    List().clear();
    // All routines are marked done and unlinked before the first frame is destroyed. Destructors
    // that stop other routines then do nothing, and no waiting routine is resumed.
    for (auto& c : list) {
        c->done = true;
        c->owner = nullptr;
        c->waiter = nullptr;
        c->awaited = nullptr;
        c->wait = nullptr;
    }
    for (auto& c : list) c->DestroyFrame();
}

}  // namespace detail
}  // namespace vorn::engine
