#pragma once
// The asset-bundle manager: packages by name, a default package, and the per-frame slice in which every
// asset operation advances (early update, after the HTTP poll).
//
//   AssetSystem::Initialize();                          // 30 ms slice
//   auto package = AssetSystem::CreatePackage("DefaultPackage");
//   AssetSystem::SetDefaultPackage(package);
//   HostPlayModeParameters p; p.remoteServices = ...; p.decryptionServices = ...;
//   auto init = package->InitializeAsync(p);
//   co_await init;                                      // init->Status(), init->Error()
//   auto handle = AssetSystem::LoadAssetAsync<TextAsset>("Assets/Bundles/Config/a.txt");

#include <filesystem>
#include <string>

#include "platform/assets/AssetHandle.h"
#include "platform/assets/AssetObjects.h"
#include "platform/assets/PlayMode.h"
#include "platform/assets/ResourceDownloader.h"
#include "platform/assets/ResourcePackage.h"

namespace vorn::assets {

class AssetSystem {
public:
    // Registers the slice with the engine's frame hooks. Calling it again only changes the budget.
    static void Initialize(int operationSystemMaxTimeSliceMs = 30);
    static bool IsInitialized();
    // One slice; the frame hook calls it, tests may too.
    static void Update();
    // Aborts every operation, unloads and forgets every package and the default, removes the frame hook.
    static void DestroyAll();

    // Throws vorn::InvalidOperationException before Initialize or when the name exists, vorn::ArgumentException
    // for a name that is not a safe file-name segment.
    static Ref<ResourcePackage> CreatePackage(const std::string& packageName);
    // Throws vorn::KeyNotFoundException when there is none of that name.
    static Ref<ResourcePackage> GetPackage(const std::string& packageName);
    // None when there is none of that name.
    static Ref<ResourcePackage> TryGetPackage(const std::string& packageName);
    static bool ContainsPackage(const std::string& packageName);
    // Unloads the package and forgets it (and clears the default when it was the default).
    static void DestroyPackage(const std::string& packageName);

    static void SetDefaultPackage(const Ref<ResourcePackage>& package);
    static Ref<ResourcePackage> DefaultPackage();

    // Loads on the default package; throw vorn::InvalidOperationException when none is set.
    static Ref<AssetHandle> LoadAssetAsync(const std::string& location, const rt::Type* type = nullptr);
    static Ref<SubAssetsHandle> LoadSubAssetsAsync(const std::string& location, const rt::Type* type = nullptr);
    static Ref<AllAssetsHandle> LoadAllAssetsAsync(const std::string& location, const rt::Type* type = nullptr);
    // ResourcePackage::LoadAssetSync on the default package.
    static Ref<AssetHandle> LoadAssetSync(const std::string& location, const rt::Type* type = nullptr);
    template <class T>
    static Ref<AssetHandle> LoadAssetSync(const std::string& location) {
        return LoadAssetSync(location, rt::TypeOf<T>());
    }
    template <class T>
    static Ref<AssetHandle> LoadAssetAsync(const std::string& location) {
        return LoadAssetAsync(location, rt::TypeOf<T>());
    }
    template <class T>
    static Ref<SubAssetsHandle> LoadSubAssetsAsync(const std::string& location) {
        return LoadSubAssetsAsync(location, rt::TypeOf<T>());
    }
    template <class T>
    static Ref<AllAssetsHandle> LoadAllAssetsAsync(const std::string& location) {
        return LoadAllAssetsAsync(location, rt::TypeOf<T>());
    }

    // Web play keeps downloaded bundles in memory for later loads; switched off, each load fetches again.
    static void SetWebFileCacheEnabled(bool enabled);
    static bool IsWebFileCacheEnabled();

    // Defaults for parameters that leave their directories empty: the application directory (holding
    // BuiltinFiles/) and the data directory (holding Sandbox/). Unset (empty), the engine's application
    // folder and persistent data folder are used.
    static void SetDefaultDirectories(std::filesystem::path appDirectory, std::filesystem::path dataDirectory);

    // Operations waiting for or running in the slice (diagnostics, tests).
    static std::size_t RunningOperationCount();
};

}  // namespace vorn::assets
