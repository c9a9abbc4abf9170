#pragma once
// Scale tweens of UI objects. They are ticked in the engine's update phase
// (frame hook, order 0) with the unscaled frame delta, so UI animation runs
// while game time is paused or slowed. A tween whose target is disposed
// stops without completing.

#include <functional>

#include <glm/vec2.hpp>

#include "platform/ui/Object.h"

namespace vorn::ui {

class Tweener : public RefCounted {
    VORN_CLASS(Tweener, RefCounted)
public:
    Tweener(Ref<Object> target, glm::vec2 from, glm::vec2 to, float duration, EaseType ease);

    Tweener& SetEase(EaseType ease) {
        ease_ = ease;
        return *this;
    }
    // Runs once, when the tween reaches its end.
    Tweener& OnComplete(std::function<void()> cb) {
        onComplete_ = std::move(cb);
        return *this;
    }
    // Stops the tween; with complete, jumps to the end and runs the completion.
    void Kill(bool complete = false);

    bool IsCompleted() const { return completed_; }
    bool IsKilled() const { return killed_; }
    float Elapsed() const { return static_cast<float>(elapsed_); }
    Object* Target() const { return target_.Get(); }

    // Starts ticking `t` (TweenScale does this).
    static void Start(Ref<Tweener> t);
    // Tweens still running.
    static int ActiveCount();
    // Advances every tween by dt seconds (the frame hook calls it).
    static void UpdateAll(float dt);

private:
    // false once finished.
    bool Step(float dt);
    void Apply(float progress);
    void Finish();
    Ref<Object> target_;
    glm::vec2 from_, to_;
    float duration_;
    EaseType ease_;
    double elapsed_ = 0;
    bool completed_ = false, killed_ = false;
    std::function<void()> onComplete_;
};

namespace detail {
// The toolkit's one frame hook (update phase, order 0): stage sync, then tweens.
void EnsureUIFrameHook();
}  // namespace detail

}  // namespace vorn::ui
