/*
 * Connects a component's life cycle to its animation state: waking and receiving data both lead to
 * PlayStart, in whichever order they come, and each Update passes on the frame's time.
 */
#include "platform/skeleton/SkeletonView.h"

#include "platform/rt/Time.h"

VORN_TYPE(vorn::skeleton::SkeletonViewBase);
VORN_TYPE(vorn::skeleton::SkeletonView)
    .Field("animationName", &vorn::skeleton::SkeletonView::animationName)
    .Field("loop", &vorn::skeleton::SkeletonView::loop);
VORN_TYPE(vorn::skeleton::SkeletonUIView)
    .Field("startingAnimation", &vorn::skeleton::SkeletonUIView::startingAnimation)
    .Field("startingLoop", &vorn::skeleton::SkeletonUIView::startingLoop);

namespace vorn::skeleton {

SkeletonViewBase::SkeletonViewBase() : state_(MakeRef<AnimationTracks>()) {}

void SkeletonViewBase::SetSkeletonData(Ref<assets::SkeletonData> data) {
    state_->SetData(std::move(data));
    if (awoken_) PlayStart();
}

void SkeletonViewBase::Awake() {
    awoken_ = true;
    PlayStart();
}

void SkeletonViewBase::PlayStart() {
    // Without data SetAnimation would throw, so waking first is allowed. A non-empty name the data
    // lacks still throws, out of Awake or SetSkeletonData.
    if (!state_->Data() || StartAnimation().empty()) return;
    state_->SetAnimation(0, StartAnimation(), StartLoop());
}

void SkeletonViewBase::Update() { state_->Update(engine::Time::DeltaTime()); }

}  // namespace vorn::skeleton
