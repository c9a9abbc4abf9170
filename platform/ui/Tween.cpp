#include "platform/ui/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/engine/FrameHooks.h"
#include "platform/engine/Time.h"
#include "platform/ui/Root.h"

namespace vorn::ui {

float Ease(EaseType type, float t) {
    constexpr float kBack = 1.70158f;
    constexpr float kBackInOut = kBack * 1.525f;
    constexpr float kPi = std::numbers::pi_v<float>;
    t = std::clamp(t, 0.0f, 1.0f);
    switch (type) {
        case EaseType::Linear:
            return t;
        case EaseType::SineIn:
            return 1 - std::cos(t * kPi / 2);
        case EaseType::SineOut:
            return std::sin(t * kPi / 2);
        case EaseType::SineInOut:
            return -(std::cos(kPi * t) - 1) / 2;
        case EaseType::QuadIn:
            return t * t;
        case EaseType::QuadOut:
            return -t * (t - 2);
        case EaseType::QuadInOut:
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case EaseType::CubicIn:
            return t * t * t;
        case EaseType::CubicOut: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case EaseType::CubicInOut: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = 2 * t - 2;
            return 0.5f * u * u * u + 1;
        }
        case EaseType::BackIn:
            return t * t * ((kBack + 1) * t - kBack);
        case EaseType::BackOut: {
            float u = t - 1;
            return u * u * ((kBack + 1) * u + kBack) + 1;
        }
        case EaseType::BackInOut: {
            float u = t * 2;
            if (u < 1) return 0.5f * (u * u * ((kBackInOut + 1) * u - kBackInOut));
            u -= 2;
            return 0.5f * (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2);
        }
    }
    return t;
}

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
    t->Apply(0);
    Active().push_back(std::move(t));
}

int Tweener::ActiveCount() { return static_cast<int>(Active().size()); }

void Tweener::UpdateAll(float dt) {
    // Snapshot: a completion may start or kill tweens.
    auto snapshot = Active();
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
    killed_ = true;
    onComplete_ = nullptr;
    target_ = nullptr;
}

}  // namespace vorn::ui
