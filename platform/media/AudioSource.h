#pragma once
// Headless audio. A source "plays" its clip without making a sound: its play
// position advances by the unscaled frame delta (so audio runs while game
// time is frozen) until the clip's length, then it stops, or wraps when it
// loops. The mixer records what was played: every source's clip and play
// count, and a log of one-shots with frame, clip, effective volume and mute.
//
// - Play restarts the clip from 0 and counts one play; without a live clip it
//   does nothing. Play and PlayOneShot on a source that is not active and
//   enabled warn ("Can not play a disabled audio source") and do nothing.
// - Disabling or destroying a source stops it, one-shots included; setting a
//   different clip stops the one playing.
// - Volume is kept in [0, 1] (NaN counts as 0). A one-shot's effective volume
//   is the source's volume times its volume scale (not below 0, NaN as 0); a
//   muted source still plays, silently, and its one-shots are logged as muted.
// - IsPlaying: the clip plays, or a one-shot is still sounding (each lasts
//   its clip's length).

#include <deque>
#include <string>
#include <vector>

#include "platform/assets/AssetObjects.h"
#include "platform/engine/Behaviour.h"

namespace vorn::media {

class AudioSource : public engine::Behaviour {
    VORN_CLASS(AudioSource, engine::Behaviour)
public:
    AudioSource();
    ~AudioSource() override;

    const Ref<assets::AudioClip>& Clip() const { return clip_; }
    void SetClip(Ref<assets::AudioClip> clip);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool Mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }
    float Volume() const { return volume_; }
    void SetVolume(float volume);

    void Play();
    void Stop();
    // Plays `clip` over whatever the source plays; its own clip is not changed.
    // A missing or destroyed clip warns and plays nothing.
    void PlayOneShot(const Ref<assets::AudioClip>& clip, float volumeScale = 1.0f);

    bool IsPlaying() const;
    // Seconds into the clip.
    float PlaybackTime() const { return static_cast<float>(time_); }
    // Plays started by Play since the source was made.
    int PlayCount() const { return playCount_; }

protected:
    void OnDisable() override;
    void DestroyNow() override;

private:
    friend class AudioMixer;
    void Advance(double dt);
    Ref<assets::AudioClip> clip_;
    bool loop_ = false, mute_ = false, playing_ = false;
    float volume_ = 1.0f;
    double time_ = 0;
    int playCount_ = 0;
    std::vector<double> oneShotsLeft_;  // seconds each one-shot still sounds
};

struct AudioOneShotRecord {
    int frame;               // Time::FrameCount() of the call
    std::string clip;        // the clip's name
    float volume;            // effective volume
    bool mute;               // the source was muted
    std::string sourceName;  // the source's object
};

struct AudioSourceRecord {
    Ref<AudioSource> source;
    std::string sourceName;
    std::string clip;  // empty without a clip
    int playCount;
    bool playing, loop, mute;
    float volume, time;
};

// The recorded mixer state.
class AudioMixer {
public:
    // Live sources of scene objects (not templates) in creation order.
    static std::vector<AudioSourceRecord> Sources();
    // Every one-shot, oldest first; the oldest are dropped past 4096 entries.
    static const std::deque<AudioOneShotRecord>& OneShots();
    static void ClearOneShots();
    // Moves every playing source on (the engine's update-phase frame hook calls it).
    static void Advance(float unscaledDt);

private:
    friend class AudioSource;
    static void Record(AudioOneShotRecord record);
};

}  // namespace vorn::media
