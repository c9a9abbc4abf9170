/*
 * Finds the settings asset by its resource name, keeps it in one static reference, and answers
 * which server address applies.
 */
#include "boot/GlobalSetting.h"

#include <filesystem>

#include "platform/engine/Application.h"
#include "platform/engine/Resources.h"

namespace VornGame::Loader {

VORN_TYPE(GlobalSetting)
    .Field("playMode", &GlobalSetting::playMode)
    .Field("useBuildinAssets", &GlobalSetting::useBuildinAssets)
    .Field("useLocalCdn", &GlobalSetting::useLocalCdn)
    .Field("cdnUrl", &GlobalSetting::cdnUrl)
    .Field("isEnglish", &GlobalSetting::isEnglish);

vorn::Ref<GlobalSetting> GlobalSetting::Instance() {
    // A destroyed asset compares equal to none, so it is loaded again.
    if (!inst) inst = vorn::engine::Resources::Load<GlobalSetting>("GlobalSetting");
    // Still none when the load gave none, so callers must check it; the next call then tries the
    // load again.
    return inst;
}

std::string GlobalSetting::FilePath() {
    // Only builds the path text; Instance loads by asset name and does not use it.
    return (std::filesystem::path(vorn::engine::Application::DataPath()) / "Resources" / "GlobalSetting.asset.json")
        .string();
}

std::string GlobalSetting::CDNUrl() const { return useLocalCdn ? std::string(LocalCdnUrl) : cdnUrl; }

}  // namespace VornGame::Loader
