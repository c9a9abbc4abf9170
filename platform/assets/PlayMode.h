#pragma once
// Play modes and the initialisation parameters of each.
//
//   EditorSimulate  assets read straight from a loose content folder (no bundles, no signatures);
//   Offline         the built-in package only;
//   Host            built-in files, then the cache, then the delivery server (downloaded into the cache);
//   Web             the delivery server only, downloaded bundles kept in memory.
//
// Folders: the built-in package is <appDirectory>/BuiltinFiles/<package>/, the cache
// <dataDirectory>/Sandbox/<package>/. Empty directories take the process defaults (AssetSystem).

#include <filesystem>
#include <memory>
#include <string>

#include "platform/assets/Services.h"
#include "platform/rt/Enum.h"

namespace vorn::assets {

enum class EPlayMode { EditorSimulate, Offline, Host, Web };
VORN_ENUM(EPlayMode, EditorSimulate, Offline, Host, Web)

struct InitializeParameters {
    virtual ~InitializeParameters() = default;
    virtual EPlayMode PlayMode() const = 0;
    virtual std::unique_ptr<InitializeParameters> Clone() const = 0;

    std::filesystem::path appDirectory;
    std::filesystem::path dataDirectory;
    // Needed by packages with scrambled bundles; a scrambled bundle read without it fails to load.
    Ref<IDecryptionServices> decryptionServices;
};

template <class Self, EPlayMode Mode>
struct InitializeParametersOf : InitializeParameters {
    EPlayMode PlayMode() const override { return Mode; }
    std::unique_ptr<InitializeParameters> Clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
};

// The loose content folder: every file below it is an asset whose location is locationPrefix + "/" + its
// path in the folder; the files of one folder form one simulated bundle (what a load-all sees).
struct EditorSimulateModeParameters : InitializeParametersOf<EditorSimulateModeParameters, EPlayMode::EditorSimulate> {
    std::filesystem::path simulateContentRoot;
    std::string locationPrefix = "Assets/Bundles";
};

struct OfflinePlayModeParameters : InitializeParametersOf<OfflinePlayModeParameters, EPlayMode::Offline> {};

struct HostPlayModeParameters : InitializeParametersOf<HostPlayModeParameters, EPlayMode::Host> {
    Ref<IBuildinQueryServices> buildinQueryServices;    // none: no file counts as built in
    Ref<IDeliveryQueryServices> deliveryQueryServices;  // none: no file comes by another channel
    Ref<IRemoteServices> remoteServices;                // required
};

struct WebPlayModeParameters : InitializeParametersOf<WebPlayModeParameters, EPlayMode::Web> {
    Ref<IBuildinQueryServices> buildinQueryServices;
    Ref<IRemoteServices> remoteServices;  // required
};

// The editor tooling's simulated build: the loose content folder registered for a package.
class EditorSimulateModeHelper {
public:
    static void SetContentRoot(const std::string& packageName, std::filesystem::path contentRoot);
    // The registered folder, or an empty path (the initialisation then fails).
    static std::filesystem::path SimulateBuild(const std::string& packageName);
};

}  // namespace vorn::assets
