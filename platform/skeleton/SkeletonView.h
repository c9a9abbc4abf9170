#pragma once
// Components that play a skeleton in a scene (SkeletonView) or in the
// retained UI (SkeletonUIView, on an object under a canvas). Both own an
// animation state from construction on, advance it by the game-time delta in
// their Update (so it stands still at time scale 0 and while disabled), and
// set their start animation on track 0 when they wake with data, or when data
// is given after they woke.
//
// Scene fields: SkeletonView "animationName", "loop"; SkeletonUIView
// "startingAnimation", "startingLoop". The data is given in code
// (SetSkeletonData), from an asset the asset system loaded.

#include <string>

#include "platform/assets/AssetObjects.h"
#include "platform/engine/Behaviour.h"
#include "platform/skeleton/AnimationTracks.h"

namespace vorn::skeleton {

class SkeletonViewBase : public engine::Behaviour {
    VORN_CLASS(SkeletonViewBase, engine::Behaviour)
public:
    SkeletonViewBase();

    // Replaces the data (clearing every track); once the component woke, the
    // start animation is set again at once.
    void SetSkeletonData(Ref<assets::SkeletonData> data);
    const Ref<assets::SkeletonData>& SkeletonData() const { return state_->Data(); }
    // The animation state: tracks and the completion event.
    AnimationTracks& State() const { return *state_; }

    virtual const std::string& StartAnimation() const = 0;
    virtual bool StartLoop() const = 0;

protected:
    void Awake() override;
    void Update() override;

private:
    void PlayStart();
    Ref<AnimationTracks> state_;
    bool awoken_ = false;
};

class SkeletonView : public SkeletonViewBase {
    VORN_CLASS(SkeletonView, SkeletonViewBase)
public:
    // The start animation (empty: none) and whether it loops.
    std::string animationName;
    bool loop = false;

    const std::string& StartAnimation() const override { return animationName; }
    bool StartLoop() const override { return loop; }
};

class SkeletonUIView : public SkeletonViewBase {
    VORN_CLASS(SkeletonUIView, SkeletonViewBase)
public:
    std::string startingAnimation;
    bool startingLoop = false;

    const std::string& StartAnimation() const override { return startingAnimation; }
    bool StartLoop() const override { return startingLoop; }
};

}  // namespace vorn::skeleton
