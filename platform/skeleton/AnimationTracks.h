#pragma once
// Playback of skeleton animations on numbered tracks, over the animation
// names and durations of a loaded skeleton data asset. Each track plays one
// animation; time is handed in by the owner (the components pass game time).
// Completion is raised at every loop end of a looping animation, and once,
// when the end is reached, for one that does not loop (it then holds its last
// pose and stays on its track until cleared or replaced).

#include <map>
#include <string>
#include <string_view>

#include "platform/assets/AssetObjects.h"
#include "platform/rt/Event.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace vorn::skeleton {

// An animation set on a track.
class TrackAnimation : public RefCounted {
    VORN_CLASS(TrackAnimation, RefCounted)
public:
    TrackAnimation(int track, std::string name, float duration, bool loop)
        : track_(track), name_(std::move(name)), duration_(duration), loop_(loop) {}

    int TrackIndex() const { return track_; }
    const std::string& Name() const { return name_; }
    float Duration() const { return duration_; }
    bool Loop() const { return loop_; }
    // Seconds since it was set.
    float TrackTime() const { return static_cast<float>(time_); }
    // Position in the animation: wrapped for a loop, held at the end otherwise.
    float AnimationTime() const;
    // Loop ends passed (0 or 1 for an animation that does not loop); at most
    // 100 are counted and raised per update.
    int CompletedCount() const { return completions_; }
    // Still the animation of its track.
    bool IsCurrent() const { return current_; }

private:
    friend class AnimationTracks;
    // Moves on by dt; the number of completions passed.
    int Advance(double dt);
    int track_;
    std::string name_;
    float duration_;
    bool loop_;
    double time_ = 0;
    int completions_ = 0;
    bool current_ = true;
};

class AnimationTracks : public RefCounted {
    VORN_CLASS(AnimationTracks, RefCounted)
public:
    AnimationTracks() = default;
    explicit AnimationTracks(Ref<assets::SkeletonData> data) : data_(std::move(data)) {}

    // Replaces the data and clears every track.
    void SetData(Ref<assets::SkeletonData> data);
    const Ref<assets::SkeletonData>& Data() const { return data_; }

    // Plays the named animation on the track from its start, replacing what the
    // track played. Throws ArgumentOutOfRangeException for a negative track,
    // InvalidOperationException without (live) data, ArgumentException
    // ("Animation not found: <name>") for a name the data lacks.
    Ref<TrackAnimation> SetAnimation(int track, std::string_view name, bool loop);
    // Stops the track (no completion is raised).
    void ClearTrack(int track);
    void ClearTracks();
    // The track's animation, or none.
    Ref<TrackAnimation> GetCurrent(int track) const;

    // Raised with the animation at each completion, in track order. A handler
    // may set or clear animations; a replaced or cleared one raises no more.
    Event<TrackAnimation&>& Complete() { return complete_; }

    // Advances every track by dt seconds (a negative or NaN dt counts as 0).
    void Update(float dt);

private:
    Ref<assets::SkeletonData> data_;
    std::map<int, Ref<TrackAnimation>> tracks_;
    Event<TrackAnimation&> complete_;
};

}  // namespace vorn::skeleton
