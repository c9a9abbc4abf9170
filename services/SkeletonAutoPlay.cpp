/*
 * Drives track 0 of a skeleton component found on waking. Awake records the start animation and
 * its loop setting, each enable starts a routine that plays the recorded name one frame later, and
 * SetAnimation replaces that name and plays at once. The two subclasses differ only in the
 * component they look up.
 */
#include "services/SkeletonAutoPlay.h"

namespace VornGame::Core {

VORN_TYPE(SkeletonAutoPlayBase)
    .Field("playStart", &SkeletonAutoPlayBase::playStart)
    .Field("onCompleteEvent", &SkeletonAutoPlayBase::onCompleteEvent);
VORN_TYPE(SkeletonAutoPlay);
VORN_TYPE(SkeletonUIAutoPlay);

void SkeletonAutoPlayBase::Awake() {
    _animation = FindAnimation();
    if (!_animation) return;
    _animationName = _animation->StartAnimation();
    _loop = _animation->StartLoop();
    // A plain pointer: the connection goes with this component.
    _complete = _animation->State().Complete().Connect([this](vorn::skeleton::TrackAnimation&) {
        if (IsAlive()) onCompleteEvent.Invoke();
    });
}

void SkeletonAutoPlayBase::OnEnable() { StartRoutine(Replay()); }

void SkeletonAutoPlayBase::OnDestroy() {
    _complete.Disconnect();
    _animation = nullptr;
}

vorn::engine::Routine SkeletonAutoPlayBase::Replay() {
    co_await vorn::engine::NextFrame{};
    // Tested after the wait, because OnDestroy clears _animation; a name set during the wait is
    // the one played.
    if (playStart && _animation) Play();
}

void SkeletonAutoPlayBase::SetAnimation(const std::string& animName) {
    // Without a skeleton component the name is not recorded either.
    if (!_animation || animName == _animationName) return;
    _animationName = animName;
    Play();
}

void SkeletonAutoPlayBase::Play() {
    vorn::skeleton::AnimationTracks& state = _animation->State();
    // Cleared even when the name is empty, so SetAnimation("") stops a named animation.
    state.ClearTrack(0);
    // No name: the component was set up without a start animation; there is nothing to replay.
    if (!_animationName.empty()) state.SetAnimation(0, _animationName, _loop);
}

vorn::Ref<vorn::skeleton::SkeletonViewBase> SkeletonAutoPlay::FindAnimation() const {
    return GetComponent<vorn::skeleton::SkeletonView>();
}

vorn::Ref<vorn::skeleton::SkeletonViewBase> SkeletonUIAutoPlay::FindAnimation() const {
    return GetComponent<vorn::skeleton::SkeletonUIView>();
}

}  // namespace VornGame::Core
