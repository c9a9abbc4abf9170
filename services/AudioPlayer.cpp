#include "services/AudioPlayer.h"

#include "services/AudioManager.h"
#include "services/BehaviourExt.h"

namespace VornGame::Core {

VORN_TYPE(ResSelectorBehaviour);
VORN_TYPE(AudioPlayer)
    .Field("playOnAwake", &AudioPlayer::playOnAwake)
    .Field("delay", &AudioPlayer::delay)
    .Field("delayTime", &AudioPlayer::delayTime)
    .Field("type", &AudioPlayer::type)
    .Field("audioName", &AudioPlayer::audioName);

void AudioPlayer::OnEnable() {
    if (playOnAwake) Play();
}

void AudioPlayer::Play() {
    if (type == AudioType::Music) {
        AudioManager::Instance()->PlayMusic(audioName);
        return;
    }
    if (delay) {
        // The manager is looked up when the call runs (it may have been made again meanwhile).
        BehaviourExt::DelayInvoke(*this, delayTime, [this] { AudioManager::Instance()->PlaySound(audioName); });
        return;
    }
    AudioManager::Instance()->PlaySound(audioName);
}

}  // namespace VornGame::Core
