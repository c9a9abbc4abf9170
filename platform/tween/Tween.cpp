/*
 * Keeps a list of top-level tweens and, through one frame hook, moves each forward by the frame's
 * delta. UpdateAll calls Manager::Step, which calls GoTo; GoTo clamps the position, calls Begin
 * once the delay has passed, then Render, then runs completion. A Sequence is itself a tween whose
 * Render calls GoTo on its children, so nested timelines advance recursively. Killing only marks a
 * tween, and the sweep at the end of UpdateAll takes it off the list. Since callbacks can re-enter
 * nearly anything here, running steps compare generation_ before and after outside calls.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/FrameHooks.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"

namespace vorn::tween {
namespace {

// Float frame deltas rarely sum exactly to a duration; a microsecond short counts as the end.
constexpr double kEndSlack = 1e-6;

// NaN needs its own test because every comparison with it is false.
double NonNegative(double v) { return std::isnan(v) || v < 0 ? 0.0 : v; }

// Swallowing the exception here lets RunCompletion go on to the auto-kill after a callback throws.
void Guard(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        engine::Console::Exception(std::current_exception());
    }
}

}  // namespace

struct Manager {
    struct State {
        std::vector<Ref<Tween>> tweens;  // top level, creation order
        engine::FrameHooks::Token hook = 0;
        bool hooked = false;
    };
    static State& S() {
        // Allocated once and never freed, so the state outlives every static object that might
        // still use it at exit.
        static auto* s = new State();
        return *s;
    }
    static void EnsureHook() {
        auto& s = S();
        if (s.hooked) return;
        s.hooked = true;
        s.hook = engine::FrameHooks::Add(engine::FramePhase::Update, 20, [] {
            UpdateAll(engine::Time::DeltaTime(), engine::Time::UnscaledDeltaTime());
        });
    }
    static void Reset() {
        auto& s = S();
        // The list is emptied before any tween is killed, because dropping a callback can run
        // destructors that come back to this list.
        auto tweens = std::move(s.tweens);
        s.tweens.clear();
        for (auto& t : tweens) t->MarkKilled();
        if (s.hooked) engine::FrameHooks::Remove(s.hook);
        s.hooked = false;
    }
    static void Register(const Ref<Tween>& tween) {
        if (tween->registered_ || tween->parent_) return;
        tween->registered_ = true;
        // Step skips a tween while the frame count still equals this value.
        tween->bornFrame_ = engine::Time::FrameCount();
        EnsureHook();
        S().tweens.push_back(tween);
    }
    // A registered tween that later joins a sequence stops being live here, so the next sweep
    // drops it from the list and only its sequence moves it.
    static bool Live(const Tween& t) { return !t.killed_ && !t.parent_; }
    static void Step(Tween& t, float gameDt, float realDt, int frame) {
        if (!Live(t) || !t.playing_ || t.completed_ || t.bornFrame_ == frame) return;
        if (!t.TargetAlive()) {
            t.MarkKilled();
            return;
        }
        // A negative or NaN delta counts as no time passed.
        const double dt = NonNegative(t.timeMode_ == TimeMode::Game ? gameDt : realDt);
        try {
            t.GoTo(t.position_ + dt);
        } catch (...) {
            // A getter or setter that throws ends its tween, not the frame.
            engine::Console::Exception(std::current_exception());
            // An exception from a nested child also arrives here, through Sequence::Render, and so
            // ends the whole top-level sequence.
            t.MarkKilled();
        }
    }
};

namespace {
const engine::ResetHook kReset([] { Manager::Reset(); });
}  // namespace

// ---- Tween

Tween::~Tween() = default;

void Tween::ThrowIfNested(const char* operation) const {
    if (parent_)
        throw InvalidOperationException(std::string(operation) +
                                        ": a tween inside a sequence is controlled by its sequence");
}

Tween& Tween::SetDelay(float seconds) {
    delay_ = NonNegative(seconds);
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return *this;
}

Tween& Tween::SetTimeMode(TimeMode mode) {
    timeMode_ = mode;
    return *this;
}

Tween& Tween::SetTarget(const void* target) {
    target_ = target;
    // A plain address has no lifetime to watch, so any object set earlier must no longer be able
    // to kill this tween.
    life_ = nullptr;
    return *this;
}

Tween& Tween::SetTarget(const RefCounted& target) {
    // The whole object's address, whichever base the caller had in hand.
    target_ = dynamic_cast<const void*>(&target);
    // The reference keeps the object's memory readable, so TargetAlive can still ask it whether it
    // is alive.
    life_ = Ref<RefCounted>(const_cast<RefCounted*>(&target));
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    onComplete_ = std::move(callback);
    return *this;
}

void Tween::MarkKilled() {
    if (killed_) return;
    // Set before the callback is dropped and OnKilled runs, so a re-entrant call returns at once.
    killed_ = true;
    ++generation_;
    // Callbacks often hold their tween's owner; dropping them breaks such cycles.
    onComplete_ = nullptr;
    OnKilled();
}

// With delay 0.5 and duration 1, position 0.4 only waits, 0.7 renders at 0.2, and 1.6 is clamped
// to 1.5 and renders at 1.0 as the last step.
void Tween::GoTo(double position) {
    if (killed_ || completed_) return;
    const unsigned gen = generation_;
    const double full = FullLength();
    // The outer max means this method never moves backwards; only RewindTo does.
    position_ = std::max(position_, std::min(position, full));
    if (position_ >= full - kEndSlack) position_ = full;
    if (position_ < delay_) return;
    if (!begun_) {
        begun_ = true;
        Begin();
        // Begin may have led to a kill or rewind, and rendering after that would overwrite the
        // restored values.
        if (gen != generation_) return;
    }
    const bool atEnd = position_ >= full;
    Render(position_ - delay_, atEnd);
    // Render can re-enter and complete this tween itself; the completed_ test then prevents a
    // second callback.
    if (gen != generation_ || !atEnd || completed_) return;
    // Marked before the callback runs, so Complete called from inside it does nothing.
    completed_ = true;
    RunCompletion();
}

void Tween::RunCompletion() {
    // The callback may release the last outside reference, and members are still read after it.
    Ref<Tween> hold(this);
    if (onComplete_) {
        auto callback = onComplete_;  // the callback may replace itself
        Guard(callback);
    }
    // Nested tweens stay alive after completing, so their sequence can be rewound and played
    // again.
    if (!parent_ && autoKill_) MarkKilled();
}

void Tween::RewindTo(bool includeDelay) {
    if (killed_) return;
    ++generation_;
    if (begun_) Undo();
    completed_ = false;
    if (includeDelay) {
        position_ = 0;
        // Clearing begun_ makes the next run read fresh start values; the other branch keeps those
        // already read.
        begun_ = false;
    } else {
        position_ = delay_;
    }
}

void Tween::Kill(bool complete) {
    ThrowIfNested("Kill");
    if (killed_) return;
    Ref<Tween> hold(this);
    // GoTo does not look at playing_, so a paused tween is completed as well.
    if (complete && !completed_) GoTo(FullLength());
    MarkKilled();
}

void Tween::Rewind(bool includeDelay) {
    ThrowIfNested("Rewind");
    RewindTo(includeDelay);
    playing_ = false;
}

void Tween::Play() {
    ThrowIfNested("Play");
    // A completed tween stays still after this, as Step skips it until a rewind clears completed_.
    playing_ = true;
}

void Tween::Pause() {
    ThrowIfNested("Pause");
    playing_ = false;
}

void Tween::Complete() {
    ThrowIfNested("Complete");
    if (killed_ || completed_) return;
    Ref<Tween> hold(this);
    GoTo(FullLength());
}

// ---- PropertyTween

PropertyTween::PropertyTween(float duration) : duration_(NonNegative(duration)) {}

void PropertyTween::Render(double position, bool atEnd) {
    float progress = 1.0f;
    // The last step bypasses the easing curve, so its rounding cannot miss the end value.
    if (!atEnd) progress = duration_ > 0 ? Evaluate(ease_, static_cast<float>(position / duration_)) : 1.0f;
    Apply(progress);
}

// ---- Sequence

void Sequence::Add(double at, const Ref<Tween>& tween) {
    if (!tween.Get()) throw ArgumentNullException("tween");
    if (tween->killed_) throw InvalidOperationException("A killed tween cannot be added to a sequence.");
    if (tween->parent_ || (tween->registered_ && tween->position_ > 0))
        throw InvalidOperationException("The tween already belongs to a sequence or has started.");
    // Walks up through the enclosing sequences, since adding one of them would make FullLength and
    // MarkKilled recurse in a circle.
    for (Tween* p = this; p; p = p->parent_)
        if (p == tween.Get()) throw InvalidOperationException("A sequence cannot contain itself.");
    at = NonNegative(at);
    tween->parent_ = this;
    // Inserted after every item starting at or before `at`, so equal starts keep adding order.
    auto it =
        std::upper_bound(items_.begin(), items_.end(), at, [](double t, const Item& item) { return t < item.start; });
    items_.insert(it, Item{tween, at});
    lastStart_ = at;
    // The child's length is measured now, so its delay must be set before adding. Appending 1 s
    // and then 2 s with delay 0.5 gives starts 0 and 1 and a duration of 3.5; joining a 1 s tween
    // starts it at 1 and leaves 3.5.
    duration_ = std::max(duration_, at + tween->FullLength());
}

Sequence& Sequence::Append(const Ref<Tween>& tween) {
    Add(duration_, tween);
    return *this;
}

Sequence& Sequence::Join(const Ref<Tween>& tween) {
    Add(lastStart_, tween);
    return *this;
}

Sequence& Sequence::Insert(float at, const Ref<Tween>& tween) {
    Add(at, tween);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // lastStart_ stays put, so a Join after an interval still lines up with the last added tween.
    duration_ += NonNegative(seconds);
    return *this;
}

void Sequence::Render(double position, bool atEnd) {
    const unsigned gen = Generation();
    // A child's callback may rewind or kill this sequence: stop at once then.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Looped by index with an own reference, because a callback may add children and
        // reallocate items_.
        Ref<Tween> child = items_[i].tween;
        const double start = items_[i].start;
        if (child->killed_ || child->completed_ || (!atEnd && position < start)) continue;
        if (!child->TargetAlive()) {
            child->MarkKilled();
            continue;
        }
        // A child starting at 1 gets 0.3 when the sequence is at 1.3. On the last step each
        // unfinished child is sent to its own end, whatever rounding did to the position.
        child->GoTo(atEnd ? child->FullLength() : position - start);
        if (Generation() != gen || !IsActive()) return;
    }
}

void Sequence::Undo() {
    // Latest first, so the earliest child's start value is the one that stays.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        Tween& child = *it->tween;
        if (child.killed_) continue;
        // A child that has begun would write to its dead target when undone, so it is killed
        // instead.
        if (child.begun_ && !child.TargetAlive()) {
            child.MarkKilled();
            continue;
        }
        // Children always rewind fully, even when the sequence keeps its own delay behind it.
        child.RewindTo(true);
    }
}

void Sequence::OnKilled() {
    for (auto& item : items_) item.tween->MarkKilled();
}

// ---- The engine

void Register(const Ref<Tween>& tween) {
    if (!tween.Get()) throw ArgumentNullException("tween");
    Manager::Register(tween);
}

Ref<Sequence> MakeSequence() {
    auto s = MakeRef<Sequence>();
    Register(s);
    return s;
}

namespace {
// Returns a copy, so callbacks run by the callers can register tweens without disturbing their
// loops.
std::vector<Ref<Tween>> LiveWith(const void* target, bool any) {
    std::vector<Ref<Tween>> out;
    for (auto& t : Manager::S().tweens)
        if (Manager::Live(*t) && (any || t->Target() == target)) out.push_back(t);
    return out;
}
}  // namespace

int Kill(const void* target, bool complete) {
    int n = 0;
    for (auto& t : LiveWith(target, false))
        if (t->IsActive() && !t->IsNested()) {
            t->Kill(complete);
            ++n;
        }
    return n;
}

int Rewind(const void* target, bool includeDelay) {
    int n = 0;
    for (auto& t : LiveWith(target, false))
        if (t->IsActive() && !t->IsNested()) {
            t->Rewind(includeDelay);
            ++n;
        }
    return n;
}

int KillAll(bool complete) {
    int n = 0;
    for (auto& t : LiveWith(nullptr, true))
        if (t->IsActive() && !t->IsNested()) {
            t->Kill(complete);
            ++n;
        }
    return n;
}

std::vector<Ref<Tween>> TweensOf(const void* target) { return LiveWith(target, false); }

int ActiveCount() { return static_cast<int>(LiveWith(nullptr, true).size()); }

void UpdateAll(float gameDt, float realDt) {
    auto& list = Manager::S().tweens;
    const int frame = engine::Time::FrameCount();
    // Tweens registered meanwhile go to the end and wait for the next frame.
    const std::size_t n = list.size();
    // The second bound matters when a callback shrinks the list, as Manager::Reset does.
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        Ref<Tween> t = list[i];
        Manager::Step(*t, gameDt, realDt, frame);
    }
    std::erase_if(list, [](const Ref<Tween>& t) { return !Manager::Live(*t); });
}

}  // namespace vorn::tween
