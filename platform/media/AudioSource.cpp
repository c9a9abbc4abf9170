/*
 * Keeps play positions and a log of one-shots for audio sources that make no sound. Each source
 * enters itself in a shared mixer list when constructed, and constructing one also makes sure the
 * frame hook is installed. The hook calls AudioMixer::Advance, which moves the living sources on.
 * A one-shot lives in two places: its remaining seconds in the source, and a record in the mixer
 * that stays after the sound has ended.
 */
#include "platform/media/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/FrameHooks.h"
#include "platform/rt/Console.h"
#include "platform/rt/Time.h"

VORN_TYPE(vorn::media::AudioSource);

namespace vorn::media {

using namespace engine;
namespace {

constexpr std::size_t kMaxOneShotRecords = 4096;

struct MixerState {
    std::vector<AudioSource*> sources;  // creation order; removed when destroyed
    std::deque<AudioOneShotRecord> oneShots;
    FrameHooks::Token hook = 0;
    bool hooked = false;
};

// The state is never deleted, so a source destroyed late in program exit can still take itself off
// the list.
MixerState& M() {
    static auto* m = new MixerState();
    return *m;
}

void EnsureHook() {
    auto& m = M();
    if (m.hooked) return;
    m.hooked = true;
    m.hook = FrameHooks::Add(FramePhase::Update, 30, [] { AudioMixer::Advance(Time::UnscaledDeltaTime()); });
}

void Forget(AudioSource* s) { std::erase(M().sources, s); }

// Clearing hooked lets the next constructed source install the hook again. The source list is left
// alone, as sources remove themselves.
const ResetHook kReset([] {
    auto& m = M();
    m.oneShots.clear();
    if (m.hooked) FrameHooks::Remove(m.hook);
    m.hooked = false;
});

bool Live(const Ref<assets::AudioClip>& clip) { return static_cast<bool>(clip); }

}  // namespace

AudioSource::AudioSource() {
    EnsureHook();
    M().sources.push_back(this);
}

AudioSource::~AudioSource() { Forget(this); }

// Setting the same clip again keeps its position; one-shots go on in either case.
void AudioSource::SetClip(Ref<assets::AudioClip> clip) {
    if (clip.Get() != clip_.Get()) {
        playing_ = false;
        time_ = 0;
    }
    clip_ = std::move(clip);
}

// NaN needs its own test because std::clamp would hand it back unchanged.
void AudioSource::SetVolume(float volume) { volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

void AudioSource::Play() {
    ThrowIfDestroyed();
    if (!IsActiveAndEnabled()) {
        Console::Warning("Can not play a disabled audio source");
        return;
    }
    if (!Live(clip_)) return;
    playing_ = true;
    time_ = 0;
    ++playCount_;
}

void AudioSource::Stop() {
    playing_ = false;
    time_ = 0;
    oneShotsLeft_.clear();
}

void AudioSource::PlayOneShot(const Ref<assets::AudioClip>& clip, float volumeScale) {
    ThrowIfDestroyed();
    if (!IsActiveAndEnabled()) {
        Console::Warning("Can not play a disabled audio source");
        return;
    }
    if (!Live(clip)) {
        Console::Warning("PlayOneShot was called with no audio clip.");
        return;
    }
    // There is no upper bound on the scale: volume 0.5 with scale 3 is recorded as 1.5.
    const float scale = std::isnan(volumeScale) || volumeScale < 0 ? 0.0f : volumeScale;
    oneShotsLeft_.push_back(clip->Length());
    AudioMixer::Record({Time::FrameCount(), clip->Name(), volume_ * scale, mute_, Name()});
}

bool AudioSource::IsPlaying() const { return IsAlive() && (playing_ || !oneShotsLeft_.empty()); }

void AudioSource::OnDisable() { Stop(); }

// The guard makes a second call do nothing. The destructor calls Forget again, which then finds no
// entry.
void AudioSource::DestroyNow() {
    if (!IsAlive()) return;
    Stop();
    Forget(this);
    Behaviour::DestroyNow();
}

void AudioSource::Advance(double dt) {
    if (playing_) {
        if (!Live(clip_)) {
            Stop();
        } else {
            time_ += dt;
            const double length = clip_->Length();
            if (time_ >= length) {
                if (!loop_) {
                    playing_ = false;
                    time_ = 0;
                } else {
                    // Keeps the overshoot: at 1.9 of a 2.0 second clip, a step of 0.3 gives 2.2
                    // and wraps to 0.2. A zero length would make fmod return NaN, hence the test.
                    time_ = length > 0 ? std::fmod(time_, length) : 0.0;
                }
            }
        }
    }
    // A 0.5 second one-shot with steps of 0.2 goes to 0.3, 0.1 and -0.1, and is dropped on the
    // third step.
    for (auto& left : oneShotsLeft_) left -= dt;
    std::erase_if(oneShotsLeft_, [](double left) { return left <= 0; });
}

std::vector<AudioSourceRecord> AudioMixer::Sources() {
    std::vector<AudioSourceRecord> out;
    for (AudioSource* s : M().sources) {
        // Templates are descriptions, not sources that can play.
        if (!s->IsAlive() || !s->OwnerObject() || s->OwnerObject()->IsTemplate()) continue;
        out.push_back({Ref<AudioSource>(s), s->Name(), s->clip_.Get() ? s->clip_->Name() : std::string(), s->playCount_,
                       s->IsPlaying(), s->loop_, s->mute_, s->volume_, s->PlaybackTime()});
    }
    return out;
}

// Returns the live log, so later one-shots change what the caller sees; copy it to keep a
// snapshot.
const std::deque<AudioOneShotRecord>& AudioMixer::OneShots() { return M().oneShots; }

void AudioMixer::ClearOneShots() { M().oneShots.clear(); }

void AudioMixer::Record(AudioOneShotRecord record) {
    auto& log = M().oneShots;
    log.push_back(std::move(record));
    while (log.size() > kMaxOneShotRecords) log.pop_front();
}

void AudioMixer::Advance(float unscaledDt) {
    // A NaN or negative delta counts as 0, so positions never run backwards.
    const double dt = std::isnan(unscaledDt) || unscaledDt < 0 ? 0.0 : unscaledDt;
    // No source is made or destroyed while positions move (nothing here calls out).
    for (AudioSource* s : M().sources)
        if (s->IsAlive()) s->Advance(dt);
}

}  // namespace vorn::media
