#pragma once
// Background music and sound effects by clip name (AudioClipSetting), on two audio sources of the manager's own
// object: the music source loops, the sound source plays one-shots. The player's switches and volumes are the
// saved record AudioDB (saved on pause and quit, not by the setters). A source gets the record when it is made
// and again on the manager's first frame; the setters apply to a source that exists.
//
// PlayMusic switches at once and does nothing for the clip already set; PlaySound plays a one-shot on the next
// frame (two in one frame overlap). A name the table lacks is ignored; without an "AudioClipSetting" in the
// settings table both name forms throw the table's error.

#include <string>

#include "platform/assets/AssetObjects.h"
#include "platform/engine/Routine.h"
#include "platform/media/AudioSource.h"
#include "services/AudioDB.h"
#include "services/DataSingleton.h"

namespace VornGame::Core {

class AudioManager : public DataSingleton<AudioManager, AudioDB> {
    VORN_CLASS(AudioManager, DataSingleton<AudioManager, AudioDB>)
public:
    bool IsMusicOn() const { return data->isMusicOn; }
    void SetIsMusicOn(bool value);
    bool IsSoundOn() const { return data->isSoundOn; }
    void SetIsSoundOn(bool value);
    float MusicVolume() const { return data->musicVolume; }
    void SetMusicVolume(float value);
    float SoundVolume() const { return data->soundVolume; }
    void SetSoundVolume(float value);

    void PlayMusic(const std::string& key);
    void PlaySound(const std::string& key);
    void PlaySound(vorn::Ref<vorn::assets::AudioClip> clip);

    // The sources, none until made (tests).
    vorn::Ref<vorn::media::AudioSource> MusicSource() const { return _musicSource; }
    vorn::Ref<vorn::media::AudioSource> SoundSource() const { return _soundSource; }

    // The volume a source gets for a saved volume: clamped to [0, 1], NaN as 1.
    static float AppliedVolume(float saved);

protected:
    // Makes the missing sources and applies the record.
    void OnStart() override;

private:
    void MakeMusicSource();
    void MakeSoundSource();
    void ApplyMusic();
    void ApplySound();
    vorn::engine::Routine PlaySoundNextFrame(vorn::Ref<vorn::assets::AudioClip> clip);

    vorn::Ref<vorn::media::AudioSource> _musicSource;
    vorn::Ref<vorn::media::AudioSource> _soundSource;
};

}  // namespace VornGame::Core

extern template class VornGame::Core::DataSingleton<VornGame::Core::AudioManager, VornGame::Core::AudioDB>;
