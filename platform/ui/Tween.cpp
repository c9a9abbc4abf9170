/*
 * Runs scale tweens over a static list of active tweeners and registers the frame hook that drives
 * them. Start shows the first value and adds the tween to the list; each frame UpdateAll steps the
 * listed tweens and then sweeps out the ended ones. A tween ends once, either completed through
 * Finish or killed, and both ways let go of the target and the callback.
 */
#include "platform/ui/Tween.h"

#include <algorithm>
#include <vector>

#include "platform/engine/FrameHooks.h"
#include "platform/rt/Time.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Root.h"

namespace vorn::ui {

namespace {

// The toolkit's curves are those of the tween engine, under the toolkit's own names.
constexpr tween::Ease ToTweenEase(EaseType type) {
    switch (type) {
        case EaseType::Linear:
            return tween::Ease::Linear;
        case EaseType::SineIn:
            return tween::Ease::SineIn;
        case EaseType::SineOut:
            return tween::Ease::SineOut;
        case EaseType::SineInOut:
            return tween::Ease::SineInOut;
        case EaseType::QuadIn:
            return tween::Ease::QuadIn;
        case EaseType::QuadOut:
            return tween::Ease::QuadOut;
        case EaseType::QuadInOut:
            return tween::Ease::QuadInOut;
        case EaseType::CubicIn:
            return tween::Ease::CubicIn;
        case EaseType::CubicOut:
            return tween::Ease::CubicOut;
        case EaseType::CubicInOut:
            return tween::Ease::CubicInOut;
        case EaseType::BackIn:
            return tween::Ease::BackIn;
        case EaseType::BackOut:
            return tween::Ease::BackOut;
        case EaseType::BackInOut:
            return tween::Ease::BackInOut;
    }
    // Reached only by a value outside the cases above, which then runs linearly.
    return tween::Ease::Linear;
}

}  // namespace

float Ease(EaseType type, float t) { return tween::Evaluate(ToTweenEase(type), t); }

namespace {

std::vector<Ref<Tweener>>& Active() {
    static std::vector<Ref<Tweener>> list;
    return list;
}

// Float frame deltas rarely sum exactly to a duration; a microsecond short counts as done.
constexpr double kEndSlack = 1e-6;

}  // namespace

namespace detail {
void EnsureUIFrameHook() {
    // The flag is never reset, so a root created again after Shutdown does not add a second hook.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::FrameHooks::Add(engine::FramePhase::Update, 0, [] {
        Root::SyncStage();
        Tweener::UpdateAll(engine::Time::UnscaledDeltaTime());
    });
}
}  // namespace detail

Tweener::Tweener(Ref<Object> target, glm::vec2 from, glm::vec2 to, float duration, EaseType ease)
    : target_(std::move(target)), from_(from), to_(to), duration_(std::max(duration, 0.0f)), ease_(ease) {}

void Tweener::Start(Ref<Tweener> t) {
    detail::EnsureUIFrameHook();
    // Puts the target at its start scale now rather than at the next update.
    t->Apply(0);
    Active().push_back(std::move(t));
}

int Tweener::ActiveCount() { return static_cast<int>(Active().size()); }

void Tweener::UpdateAll(float dt) {
    // Snapshot: a completion may start or kill tweens.
    auto snapshot = Active();
    // The flags are tested just before each step because an earlier callback in this pass may have
    // killed a later tween. A tween started during the pass is not in the snapshot and gets its
    // first step in the next update.
    for (auto& t : snapshot)
        if (!t->killed_ && !t->completed_) t->Step(dt);
    auto& list = Active();
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const Ref<Tweener>& t) { return t->killed_ || t->completed_; }),
        list.end());
}

bool Tweener::Step(float dt) {
    if (!target_) {
        // The target was disposed: stop without completing.
        killed_ = true;
        return false;
    }
    elapsed_ += std::max(dt, 0.0f);
    // A duration of 0 ends here on the first step, so the division below never sees zero. With a
    // duration of 0.3, an elapsed time of 0.2999995 already counts as the end.
    if (elapsed_ + kEndSlack >= duration_) {
        Finish();
        return false;
    }
    Apply(static_cast<float>(elapsed_ / duration_));
    return true;
}

void Tweener::Apply(float progress) {
    if (!target_) return;
    float e = Ease(ease_, progress);
    glm::vec2 v = from_ + (to_ - from_) * e;
    target_->SetScale(v.x, v.y);
}

void Tweener::Finish() {
    if (completed_ || killed_) return;
    // Set before the callback runs, so a Kill from inside it returns at once. The extra reference
    // keeps this tween alive if the callback drops the others.
    completed_ = true;
    Ref<Tweener> self(this);
    if (target_) target_->SetScale(to_.x, to_.y);
    auto cb = std::move(onComplete_);
    onComplete_ = nullptr;
    target_ = nullptr;
    if (cb) cb();
}

void Tweener::Kill(bool complete) {
    if (completed_ || killed_) return;
    if (complete) {
        Finish();
        return;
    }
    // Only marks the tween; it stays in the active list until the sweep in UpdateAll, so killing
    // during an update does not disturb the list.
    killed_ = true;
    onComplete_ = nullptr;
    target_ = nullptr;
}

}  // namespace vorn::ui
