/*
 * Registers the clip table's types under their field names and resolves a clip name by a linear
 * search.
 */
#include "services/AudioClipSetting.h"

template class VornGame::Core::AssetSingleton<VornGame::Core::AudioClipSetting>;

namespace VornGame::Core {

VORN_TYPE(AudioKeyValue).Field("key", &AudioKeyValue::key).Field("value", &AudioKeyValue::value);
VORN_TYPE(AudioDictionary).Field("dic", &AudioDictionary::dic);
VORN_TYPE(AudioClipSetting).Field("audioClips", &AudioClipSetting::audioClips);

vorn::Ref<vorn::assets::AudioClip> AudioDictionary::operator[](std::string_view key) const {
    // Null pairs are skipped, but a matching pair without a clip still ends the search, hiding
    // later duplicates of its key.
    for (const auto& pair : dic)
        if (pair.Get() && pair->key == key) return pair->value;
    return {};
}

bool AudioDictionary::TryGetValue(std::string_view key, vorn::Ref<vorn::assets::AudioClip>& clip) const {
    clip = (*this)[key];
    return static_cast<bool>(clip);
}

}  // namespace VornGame::Core
