#pragma once
// Plays a named clip each time its object is enabled (with playOnAwake): music through AudioManager.PlayMusic,
// a sound through PlaySound, after delayTime seconds of game time when delay is set (music ignores delay).

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/rt/Enum.h"

namespace VornGame::Core {

// A component base of the content's resource selectors; it has no members of its own.
class ResSelectorBehaviour : public vorn::engine::Behaviour {
    VORN_CLASS(ResSelectorBehaviour, vorn::engine::Behaviour)
};

class AudioPlayer : public ResSelectorBehaviour {
    VORN_CLASS(AudioPlayer, ResSelectorBehaviour)
public:
    enum class AudioType : int { Music = 0, Sound = 1 };

    bool playOnAwake = false;
    bool delay = false;
    float delayTime = 0;
    AudioType type = AudioType::Sound;
    std::string audioName;

    void Play();

protected:
    void OnEnable() override;
};

VORN_ENUM(AudioPlayer::AudioType, Music, Sound)

}  // namespace VornGame::Core
