#pragma once
// Replays a skeleton component's animation one frame after each enable, switches it by name, and raises
// onCompleteEvent at every completion the animation state reports. SkeletonAutoPlay serves the scene component
// (its animationName and loop), SkeletonUIAutoPlay the UI one (startingAnimation and startingLoop). Without
// the skeleton component on the same object they do nothing. The completion subscription is made when the
// component wakes and taken off when it is destroyed.

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ConfiguredEvent.h"
#include "platform/engine/Routine.h"
#include "platform/rt/Event.h"
#include "platform/skeleton/SkeletonView.h"

namespace VornGame::Core {

class SkeletonAutoPlayBase : public vorn::engine::Behaviour {
    VORN_CLASS(SkeletonAutoPlayBase, vorn::engine::Behaviour)
public:
    bool playStart = true;
    vorn::engine::ConfiguredEvent<> onCompleteEvent;

    // Plays animName on track 0 with the loop setting kept, unless it is the animation set already.
    void SetAnimation(const std::string& animName);

    const std::string& AnimationName() const { return _animationName; }
    bool Loop() const { return _loop; }

protected:
    SkeletonAutoPlayBase() = default;

    // The skeleton component of the own object, or none.
    virtual vorn::Ref<vorn::skeleton::SkeletonViewBase> FindAnimation() const = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    vorn::engine::Routine Replay();
    void Play();

    vorn::Ref<vorn::skeleton::SkeletonViewBase> _animation;
    std::string _animationName;
    bool _loop = false;
    vorn::Connection _complete;
};

class SkeletonAutoPlay : public SkeletonAutoPlayBase {
    VORN_CLASS(SkeletonAutoPlay, SkeletonAutoPlayBase)
protected:
    vorn::Ref<vorn::skeleton::SkeletonViewBase> FindAnimation() const override;
};

class SkeletonUIAutoPlay : public SkeletonAutoPlayBase {
    VORN_CLASS(SkeletonUIAutoPlay, SkeletonAutoPlayBase)
protected:
    vorn::Ref<vorn::skeleton::SkeletonViewBase> FindAnimation() const override;
};

}  // namespace VornGame::Core
