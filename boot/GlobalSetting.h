#pragma once
// The build settings asset "GlobalSetting" of the built-in resources: how the content package is
// initialised, whether remote patching happens, which server is used, and the text language.

#include <cstdint>
#include <string>

#include "platform/engine/SettingsAsset.h"
#include "platform/rt/Enum.h"
#include "platform/rt/Ref.h"

namespace VornGame::Loader {

// The asset system's play mode, stored as a 32-bit integer.
enum class AssetPlayMode : std::int32_t { EditorSimulate = 0, Offline = 1, Host = 2, Web = 3 };
VORN_ENUM(AssetPlayMode, EditorSimulate, Offline, Host, Web)

class GlobalSetting : public vorn::engine::SettingsAsset {
    VORN_CLASS(GlobalSetting, vorn::engine::SettingsAsset)
public:
    // The local test server: plain HTTP to this machine on port 8080, no trailing slash.
    static constexpr const char* LocalCdnUrl = "http://127.0.0.1:8080";

    AssetPlayMode playMode = AssetPlayMode::EditorSimulate;
    bool useBuildinAssets = false;
    bool useLocalCdn = false;
    std::string cdnUrl;
    bool isEnglish = false;

    // The shared instance, loaded from the built-in resources on first use and again after it was
    // destroyed; none when the application has no such asset.
    static vorn::Ref<GlobalSetting> Instance();
    // The file it is loaded from, for messages.
    static std::string FilePath();
    // The local test server when useLocalCdn is set, else cdnUrl as stored.
    std::string CDNUrl() const;

private:
    static inline vorn::Ref<GlobalSetting> inst;
};

}  // namespace VornGame::Loader
