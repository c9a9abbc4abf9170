#pragma once
// The tween engine: property tweens and sequences, advanced once per frame by
// a frame hook (update phase, order 20: after the behaviours' Update and the
// UI toolkit).
//
// - A tween made during frame N first moves in frame N+1. It reads its start
//   value on its first step after its delay.
// - Game-time tweens advance by the scaled frame delta, so they stand still at
//   time scale 0; real-time ones by the unscaled delta.
// - A duration <= 0 or NaN completes on the tween's first step after its delay;
//   a negative or NaN delay counts as 0.
// - Completion applies the end value exactly, runs the completion callback,
//   then kills an auto-killed tween (the default), whatever the callback did
//   to it. A callback that throws is logged on the engine console.
// - A tween whose target object was destroyed is killed without completing.
// - Kill and Rewind by target reach top-level tweens and sequences; a tween
//   inside a sequence is driven by its sequence only.

#include <functional>
#include <type_traits>
#include <vector>

#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"
#include "platform/tween/Ease.h"

namespace vorn::tween {

enum class TimeMode { Game, Real };

class Sequence;
struct Manager;

class Tween : public RefCounted {
    VORN_CLASS(Tween, RefCounted)
public:
    ~Tween() override;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Settings. The subclasses repeat them returning their own type, so chains keep it.
    Tween& SetDelay(float seconds);
    Tween& SetAutoKill(bool autoKill);
    Tween& SetTimeMode(TimeMode mode);
    // Any identity for Kill and Rewind by target.
    Tween& SetTarget(const void* target);
    // An object that can be destroyed: the tween is also killed, without
    // completing, once the object is no longer alive.
    Tween& SetTarget(const RefCounted& target);
    // Replaces the completion callback.
    Tween& OnComplete(std::function<void()> callback);

    // Stops for good; with `complete` it first jumps to the end and runs the
    // completion callback. Nothing for a killed tween.
    void Kill(bool complete = false);
    // Back to the start, before the delay too with `includeDelay`; the start
    // values it changed are restored and the tween is paused.
    void Rewind(bool includeDelay = true);
    void Play();
    void Pause();
    // Jumps to the end: end value, completion callback, auto-kill.
    void Complete();
    // Kill, Rewind, Play, Pause and Complete throw InvalidOperationException
    // for a tween inside a sequence.

    bool IsActive() const { return !killed_; }
    bool IsPlaying() const { return !killed_ && playing_ && !completed_; }
    bool IsComplete() const { return completed_; }
    bool IsNested() const { return parent_ != nullptr; }
    // Seconds played, delay included.
    float Elapsed() const { return static_cast<float>(position_); }
    // Without the delay.
    float Duration() const { return static_cast<float>(DurationSeconds()); }
    float Delay() const { return static_cast<float>(delay_); }
    const void* Target() const { return target_; }
    TimeMode GetTimeMode() const { return timeMode_; }
    bool AutoKill() const { return autoKill_; }

protected:
    Tween() = default;
    void ThrowIfNested(const char* operation) const;

    // The subclass's part.
    virtual double DurationSeconds() const = 0;
    // The delay has passed for the first time (since the last full rewind): read start values.
    virtual void Begin() = 0;
    // Show the state `position` seconds after the delay; `atEnd` on the last step.
    virtual void Render(double position, bool atEnd) = 0;
    // Put back what Begin read (only called after Begin).
    virtual void Undo() = 0;
    virtual void OnKilled() {}
    bool TargetAlive() const { return !life_.Get() || life_->IsAlive(); }
    void MarkKilled();
    // Changes whenever the timeline is reset or killed, so a step in progress can stop.
    unsigned Generation() const { return generation_; }

private:
    friend class Sequence;
    friend struct Manager;
    double FullLength() const { return delay_ + DurationSeconds(); }
    // Moves forward to `position` seconds (delay included), with callbacks.
    void GoTo(double position);
    void RewindTo(bool includeDelay);
    void RunCompletion();

    double position_ = 0;
    double delay_ = 0;
    bool begun_ = false, completed_ = false, killed_ = false, playing_ = true, autoKill_ = true;
    TimeMode timeMode_ = TimeMode::Game;
    const void* target_ = nullptr;
    Ref<RefCounted> life_;
    std::function<void()> onComplete_;
    Sequence* parent_ = nullptr;
    int bornFrame_ = 0;
    bool registered_ = false;
    unsigned generation_ = 0;
};

// Repeats the chainable settings of Tween with the subclass as result.
#define VORN_TWEEN_CHAIN(Self)                                                               \
    Self& SetDelay(float s) { return static_cast<Self&>(Tween::SetDelay(s)); }               \
    Self& SetAutoKill(bool k) { return static_cast<Self&>(Tween::SetAutoKill(k)); }          \
    Self& SetTimeMode(TimeMode m) { return static_cast<Self&>(Tween::SetTimeMode(m)); }      \
    Self& SetTarget(const void* t) { return static_cast<Self&>(Tween::SetTarget(t)); }       \
    Self& SetTarget(const RefCounted& t) { return static_cast<Self&>(Tween::SetTarget(t)); } \
    Self& OnComplete(std::function<void()> cb) { return static_cast<Self&>(Tween::OnComplete(std::move(cb))); }

// A tween of one property from its start value to an end value along an easing curve.
class PropertyTween : public Tween {
    VORN_CLASS(PropertyTween, Tween)
public:
    VORN_TWEEN_CHAIN(PropertyTween)
    PropertyTween& SetEase(Ease ease) {
        ease_ = ease;
        return *this;
    }
    // The end value is taken as an offset from the start value.
    PropertyTween& SetRelative(bool relative = true) {
        relative_ = relative;
        return *this;
    }
    Ease GetEase() const { return ease_; }
    bool IsRelative() const { return relative_; }

protected:
    explicit PropertyTween(float duration);
    double DurationSeconds() const override { return duration_; }
    void Render(double position, bool atEnd) override;
    // Eased progress: 0 at the start, exactly 1 at the end.
    virtual void Apply(float progress) = 0;

private:
    double duration_;
    Ease ease_ = kDefaultEase;
    bool relative_ = false;
};

// Tweens laid out on one timeline. Children keep their own delays and easing;
// their time mode, auto-kill and pausing are the sequence's.
class Sequence : public Tween {
    VORN_CLASS(Sequence, Tween)
public:
    VORN_TWEEN_CHAIN(Sequence)
    Sequence() = default;

    // At the end of the timeline.
    Sequence& Append(const Ref<Tween>& tween);
    // At the start of the tween added last (at 0 when none).
    Sequence& Join(const Ref<Tween>& tween);
    // At `at` seconds (a negative or NaN time counts as 0).
    Sequence& Insert(float at, const Ref<Tween>& tween);
    // Lengthens the timeline by a pause.
    Sequence& AppendInterval(float seconds);
    // The same for a tween in hand (a chain of settings gives one).
    Sequence& Append(Tween& tween) { return Append(Ref<Tween>(&tween)); }
    Sequence& Join(Tween& tween) { return Join(Ref<Tween>(&tween)); }
    Sequence& Insert(float at, Tween& tween) { return Insert(at, Ref<Tween>(&tween)); }
    // A tween can be added once, to one sequence, and not to itself or to a
    // sequence inside it; a killed tween cannot be added
    // (InvalidOperationException; ArgumentNullException for none).

    std::size_t ChildCount() const { return items_.size(); }

protected:
    double DurationSeconds() const override { return duration_; }
    void Begin() override {}
    void Render(double position, bool atEnd) override;
    void Undo() override;
    void OnKilled() override;

private:
    struct Item {
        Ref<Tween> tween;
        double start;
    };
    void Add(double at, const Ref<Tween>& tween);
    std::vector<Item> items_;  // by start time, equal starts in adding order
    double duration_ = 0;
    double lastStart_ = 0;
};

// Hands a new tween to the engine, which advances it from the next frame on
// (the factories do this). Registering twice does nothing.
void Register(const Ref<Tween>& tween);

// A new empty sequence, playing in game time.
Ref<Sequence> MakeSequence();

// Top-level tweens and sequences with that target, by identity. Objects given
// by Ref are found by their whole address, as SetTarget(const RefCounted&) keeps it.
// Kill: without completing unless `complete`; returns how many were killed.
int Kill(const void* target, bool complete = false);
// Rewind: see Tween::Rewind; returns how many were rewound.
int Rewind(const void* target, bool includeDelay = true);
// Every tween, optionally completing them.
int KillAll(bool complete = false);
// The live top-level tweens with that target, in creation order.
std::vector<Ref<Tween>> TweensOf(const void* target);
// Live top-level tweens (playing, paused or completed without auto-kill).
int ActiveCount();

// The identity of an object given by reference: the whole object's address.
template <class T>
const void* TargetOf(const T* target) {
    if constexpr (std::is_polymorphic_v<T>)
        return target ? dynamic_cast<const void*>(target) : nullptr;
    else
        return target;
}
template <class T>
int Kill(const Ref<T>& target, bool complete = false) {
    return Kill(TargetOf(target.Get()), complete);
}
template <class T>
int Rewind(const Ref<T>& target, bool includeDelay = true) {
    return Rewind(TargetOf(target.Get()), includeDelay);
}
template <class T>
std::vector<Ref<Tween>> TweensOf(const Ref<T>& target) {
    return TweensOf(TargetOf(target.Get()));
}

// Advances every tween: game-time ones by gameDt, real-time ones by realDt
// (the frame hook calls it with the frame's deltas).
void UpdateAll(float gameDt, float realDt);

}  // namespace vorn::tween
