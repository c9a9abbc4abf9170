/*
 * Keeps one entry per track number and turns elapsed time into completion events. SetAnimation
 * puts a fresh entry in the map; Update advances a snapshot of the entries and raises their
 * completions. Taking an entry off its track clears its current_ flag, so a caller or a running
 * Update that still holds the entry can tell it has ended.
 */
#include "platform/skeleton/AnimationTracks.h"

#include <cmath>
#include <vector>

#include "platform/rt/Exception.h"

namespace vorn::skeleton {
namespace {
// A near-zero duration from outside data must not turn one long frame into millions of events.
constexpr int kMaxCompletionsPerUpdate = 100;
}  // namespace

float TrackAnimation::AnimationTime() const {
    if (!(duration_ > 0)) return 0.0f;
    if (!loop_) return static_cast<float>(std::min<double>(time_, duration_));
    return static_cast<float>(std::fmod(time_, static_cast<double>(duration_)));
}

int TrackAnimation::Advance(double dt) {
    const double before = time_;
    time_ += dt;
    int passed = 0;
    if (!(duration_ > 0)) {
        // A zero-length loop ends on every step that moves; one that does not loop ends once.
        passed = loop_ ? (dt > 0 ? 1 : 0) : (completions_ == 0 ? 1 : 0);
    } else if (loop_) {
        // With duration 2, a step from 1.5 to 6.5 gives floor(3.25) - floor(0.75) = 3 loop ends.
        // Ends above the cap are dropped, not raised later, because time_ has already moved past
        // them.
        const double ends = std::floor(time_ / duration_) - std::floor(before / duration_);
        passed = static_cast<int>(std::min(ends, static_cast<double>(kMaxCompletionsPerUpdate)));
    } else {
        passed = completions_ == 0 && time_ >= duration_ ? 1 : 0;
    }
    completions_ += passed;
    return passed;
}

void AnimationTracks::SetData(Ref<assets::SkeletonData> data) {
    ClearTracks();
    data_ = std::move(data);
}

Ref<TrackAnimation> AnimationTracks::SetAnimation(int track, std::string_view name, bool loop) {
    if (track < 0) throw ArgumentOutOfRangeException("track index " + std::to_string(track));
    if (!data_) throw InvalidOperationException("The animation state has no skeleton data.");
    const auto* animation = data_->FindAnimation(name);
    if (!animation) throw ArgumentException("Animation not found: " + std::string(name));
    auto entry = MakeRef<TrackAnimation>(track, animation->name, animation->duration, loop);
    // Comes after the lookup, so an unknown name leaves the old animation playing, and before
    // emplace, which would not replace an existing entry.
    ClearTrack(track);
    tracks_.emplace(track, entry);
    return entry;
}

void AnimationTracks::ClearTrack(int track) {
    auto it = tracks_.find(track);
    if (it == tracks_.end()) return;
    it->second->current_ = false;
    tracks_.erase(it);
}

void AnimationTracks::ClearTracks() {
    for (auto& [index, entry] : tracks_) entry->current_ = false;
    tracks_.clear();
}

Ref<TrackAnimation> AnimationTracks::GetCurrent(int track) const {
    auto it = tracks_.find(track);
    return it == tracks_.end() ? Ref<TrackAnimation>() : it->second;
}

void AnimationTracks::Update(float dt) {
    const double step = std::isnan(dt) || dt < 0 ? 0.0 : dt;
    // Keeps this object alive if a handler drops the last outside reference to it.
    Ref<AnimationTracks> hold(this);
    // Handlers may change the tracks: walk what was playing when the update began.
    std::vector<Ref<TrackAnimation>> playing;
    playing.reserve(tracks_.size());
    for (auto& [index, entry] : tracks_) playing.push_back(entry);
    for (auto& entry : playing) {
        // An earlier handler in this pass may have cleared this entry. One set by a handler is not
        // in the snapshot and first advances in the next Update.
        if (!entry->current_) continue;
        const int passed = entry->Advance(step);
        for (int i = 0; i < passed && entry->current_; ++i) complete_.Raise(*entry);
    }
}

}  // namespace vorn::skeleton
