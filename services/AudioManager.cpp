/*
 * Keeps two audio sources in step with a saved record and starts clips on them. Setters write the
 * record first and touch a source only if it exists; the Make methods create a missing source and
 * copy the record onto it, so a value set before the source exists still reaches it. Music goes
 * from the clip table straight to its source, while sounds pass through a frame routine.
 */
#include "services/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "services/AudioClipSetting.h"

template class VornGame::Core::DataSingleton<VornGame::Core::AudioManager, VornGame::Core::AudioDB>;

namespace VornGame::Core {

VORN_TYPE(AudioDB)
    .Field("isMusicOn", &AudioDB::isMusicOn)
    .Field("isSoundOn", &AudioDB::isSoundOn)
    .Field("musicVolume", &AudioDB::musicVolume)
    .Field("soundVolume", &AudioDB::soundVolume);
VORN_TYPE(AudioManager);

float AudioManager::AppliedVolume(float saved) { return std::isnan(saved) ? 1.0f : std::clamp(saved, 0.0f, 1.0f); }

// Needs the music source to exist: both callers make it first.
void AudioManager::ApplyMusic() {
    _musicSource->SetMute(!data->isMusicOn);
    _musicSource->SetVolume(AppliedVolume(data->musicVolume));
}

void AudioManager::ApplySound() {
    _soundSource->SetMute(!data->isSoundOn);
    _soundSource->SetVolume(AppliedVolume(data->soundVolume));
}

// A source made before the first frame (by PlayMusic or a sound) plays with the record from the start.
void AudioManager::MakeMusicSource() {
    if (_musicSource) return;
    _musicSource = GetSceneObject()->AddComponent<vorn::media::AudioSource>();
    _musicSource->SetLoop(true);
    ApplyMusic();
}

void AudioManager::MakeSoundSource() {
    if (_soundSource) return;
    _soundSource = GetSceneObject()->AddComponent<vorn::media::AudioSource>();
    _soundSource->SetLoop(false);
    ApplySound();
}

void AudioManager::OnStart() {
    MakeMusicSource();
    MakeSoundSource();
    // The Make calls return early for a source made before this frame, so the record is applied
    // again here.
    ApplyMusic();
    ApplySound();
}

void AudioManager::SetIsMusicOn(bool value) {
    data->isMusicOn = value;
    if (_musicSource) _musicSource->SetMute(!value);
}

void AudioManager::SetIsSoundOn(bool value) {
    data->isSoundOn = value;
    if (_soundSource) _soundSource->SetMute(!value);
}

void AudioManager::SetMusicVolume(float value) {
    // The record keeps the raw value: for 3 it stores 3 while the source gets 1.
    data->musicVolume = value;
    if (_musicSource) _musicSource->SetVolume(AppliedVolume(value));
}

void AudioManager::SetSoundVolume(float value) {
    data->soundVolume = value;
    if (_soundSource) _soundSource->SetVolume(AppliedVolume(value));
}

void AudioManager::PlayMusic(const std::string& key) {
    // Made before the lookup, so even an unknown name creates the source, but leaves its current
    // clip alone.
    MakeMusicSource();
    vorn::Ref<vorn::assets::AudioClip> clip;
    if (!AudioClipSetting::Instance()->audioClips.TryGetValue(key, clip)) return;
    if (clip.Get() == _musicSource->Clip().Get()) return;  // already playing (or set): no restart
    _musicSource->SetClip(clip);
    _musicSource->Play();
}

void AudioManager::PlaySound(const std::string& key) {
    vorn::Ref<vorn::assets::AudioClip> clip;
    if (!AudioClipSetting::Instance()->audioClips.TryGetValue(key, clip)) return;
    PlaySound(std::move(clip));
}

void AudioManager::PlaySound(vorn::Ref<vorn::assets::AudioClip> clip) {
    StartRoutine(PlaySoundNextFrame(std::move(clip)));
}

// The clip is taken by value so that the suspended routine holds its own reference across the
// wait.
vorn::engine::Routine AudioManager::PlaySoundNextFrame(vorn::Ref<vorn::assets::AudioClip> clip) {
    co_await vorn::engine::NextFrame{};
    MakeSoundSource();
    if (clip) _soundSource->PlayOneShot(clip);
}

}  // namespace VornGame::Core
