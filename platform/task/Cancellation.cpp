/*
 * Holds the shared state behind cancellation sources, tokens and registrations. Sources and tokens
 * share ownership of one state, while a registration keeps only a weak reference and an id to
 * remove. Cancel sets the flag, stops the timer, drops the parent links and then runs the
 * callbacks. A linked source is an ordinary one whose state has registered its own Cancel with
 * each parent.
 */
#include "platform/task/Cancellation.h"

#include <atomic>
#include <map>
#include <vector>

#include "platform/rt/Time.h"
#include "platform/task/detail/LoopNode.h"

namespace vorn::task {
namespace detail {

class CancellationState : public std::enable_shared_from_this<CancellationState> {
public:
    ~CancellationState() { Unlink(&timer_); }

    bool IsCanceled() const noexcept { return canceled_.load(std::memory_order_acquire); }
    bool IsDisposed() const noexcept { return disposed_; }

    // Ids start at 1, leaving 0 to mark an empty registration. They only grow, so the ordered map
    // yields callbacks in registration order.
    std::uint64_t Add(std::function<void()> fn) {
        callbacks_.emplace(++nextId_, std::move(fn));
        return nextId_;
    }
    void Remove(std::uint64_t id) noexcept { callbacks_.erase(id); }

    void Cancel() {
        // The exchange lets one call through. The flag is set before any callback runs, so a
        // Register made inside a callback runs at once instead of joining the map.
        if (disposed_ || canceled_.exchange(true, std::memory_order_acq_rel)) return;
        // A callback may drop the last handle to this source.
        auto self = shared_from_this();
        Unlink(&timer_);
        links_.clear();
        // One at a time: a callback may dispose registrations still waiting.
        while (!callbacks_.empty()) {
            // Moved out and erased before the call, so the callback can remove itself or others
            // without invalidating an iterator held here.
            auto fn = std::move(callbacks_.begin()->second);
            callbacks_.erase(callbacks_.begin());
            fn();
        }
    }

    void CancelAfter(float seconds) {
        if (disposed_ || IsCanceled()) return;
        timer_.remaining = seconds;
        // A timer already queued just gets the new remaining time; the node must not be enqueued
        // twice.
        if (!timer_.IsLinked()) Enqueue(Timing::Update, &timer_);
    }

    void Dispose() {
        disposed_ = true;
        Unlink(&timer_);
        links_.clear();
        callbacks_.clear();
    }

    void Link(const CancellationToken& parent) {
        // The weak capture keeps a parent from prolonging this state's life. If the parent is
        // already canceled, Register cancels this state before returning.
        links_.push_back(parent.Register([w = weak_from_this()] {
            if (auto s = w.lock()) s->Cancel();
        }));
    }

private:
    struct Timer : LoopNode {
        explicit Timer(CancellationState* o) : owner(o) { run = &Run; }
        static void Run(LoopNode* self, bool drop) {
            auto* t = static_cast<Timer*>(self);
            if (drop) return;
            // With 0.05 remaining and frames of 0.02, this leaves 0.03, 0.01, then -0.01, and the
            // third run cancels.
            t->remaining -= engine::Time::DeltaTime();
            if (t->remaining <= 0)
                t->owner->Cancel();
            else
                Enqueue(Timing::Update, t);
        }
        CancellationState* owner;
        float remaining = 0;
    };

    std::atomic<bool> canceled_{false};
    bool disposed_ = false;
    std::map<std::uint64_t, std::function<void()>> callbacks_;
    std::uint64_t nextId_ = 0;
    std::vector<CancellationTokenRegistration> links_;
    Timer timer_{this};
};

}  // namespace detail

void CancellationTokenRegistration::Dispose() noexcept {
    if (id_ == 0) return;
    if (auto s = state_.lock()) s->Remove(id_);
    state_.reset();
    id_ = 0;
}

bool CancellationToken::IsCancellationRequested() const noexcept { return state_ && state_->IsCanceled(); }

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) ThrowCanceled();
}

CancellationTokenRegistration CancellationToken::Register(std::function<void()> callback) const {
    // Checked before the canceled flag: once disposed, even a canceled source runs no new
    // callback.
    if (!state_ || state_->IsDisposed()) return {};
    if (state_->IsCanceled()) {
        callback();
        return {};
    }
    return CancellationTokenRegistration(state_, state_->Add(std::move(callback)));
}

CancellationTokenSource::CancellationTokenSource() : state_(std::make_shared<detail::CancellationState>()) {}

bool CancellationTokenSource::IsCancellationRequested() const noexcept { return state_->IsCanceled(); }
bool CancellationTokenSource::IsDisposed() const noexcept { return state_->IsDisposed(); }
void CancellationTokenSource::Cancel() { state_->Cancel(); }
void CancellationTokenSource::CancelAfter(float seconds) { state_->CancelAfter(seconds); }
void CancellationTokenSource::Dispose() { state_->Dispose(); }

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(const CancellationToken& a,
                                                                         const CancellationToken& b) {
    CancellationTokenSource s;
    s.state_->Link(a);
    s.state_->Link(b);
    return s;
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(const CancellationToken& a) {
    CancellationTokenSource s;
    s.state_->Link(a);
    return s;
}

Task<bool> SuppressCancellation(Task<> task) {
    // Settle waits without throwing, so cancellation and faults are told apart by inspecting the
    // task.
    co_await detail::Settle(task);
    if (task.IsCanceled()) co_return true;
    if (auto f = detail::FailureOf(task)) co_return detail::Fail{std::move(f)};
    co_return false;
}

}  // namespace vorn::task
