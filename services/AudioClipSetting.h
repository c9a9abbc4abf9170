#pragma once
// The game's audio clips by name: the settings asset "AudioClipSetting" of the settings table, written in the
// editor as a list of (name, clip) pairs; lookups walk the list from the front and take the first match.
//
//   {"type": "VornGame.Core.AudioClipSetting", "fields": {"audioClips": {"dic": [
//       {"key": "bgm", "value": {"asset": "Assets/Bundles/Audio/bgm.wav"}}]}}}

#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetObjects.h"
#include "platform/rt/Ref.h"
#include "services/AssetSingleton.h"

namespace VornGame::Core {

class AudioKeyValue : public vorn::RefCounted {
    VORN_CLASS(AudioKeyValue, vorn::RefCounted)
public:
    AudioKeyValue() = default;
    AudioKeyValue(std::string key, vorn::Ref<vorn::assets::AudioClip> value)
        : key(std::move(key)), value(std::move(value)) {}

    std::string key;
    vorn::Ref<vorn::assets::AudioClip> value;
};

class AudioDictionary : public vorn::RefCounted {
    VORN_CLASS(AudioDictionary, vorn::RefCounted)
public:
    std::vector<vorn::Ref<AudioKeyValue>> dic;

    // The clip of the first pair with the key (exact comparison), or none.
    vorn::Ref<vorn::assets::AudioClip> operator[](std::string_view key) const;
    // clip = (*this)[key]; whether it is a live clip.
    bool TryGetValue(std::string_view key, vorn::Ref<vorn::assets::AudioClip>& clip) const;
};

class AudioClipSetting : public AssetSingleton<AudioClipSetting> {
    VORN_CLASS(AudioClipSetting, AssetSingleton<AudioClipSetting>)
public:
    AudioDictionary audioClips;
};

}  // namespace VornGame::Core

extern template class VornGame::Core::AssetSingleton<VornGame::Core::AudioClipSetting>;
