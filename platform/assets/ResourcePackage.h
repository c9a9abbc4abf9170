#pragma once
// A content package: one manifest, its bundles, the assets loaded from them. Made by
// AssetSystem::CreatePackage, then initialised in a play mode; loads work once the initialisation has
// succeeded. A failed initialisation may be followed by a new one.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetHandle.h"
#include "platform/assets/Operations.h"
#include "platform/assets/PackageLayout.h"
#include "platform/assets/PlayMode.h"
#include "platform/assets/ResourceDownloader.h"
#include "platform/rt/Type.h"

namespace vorn::assets {

class AssetProvider;
class BundleLoader;
class PlayModeImpl;

class ResourcePackage : public RefCounted {
public:
    explicit ResourcePackage(std::string packageName);
    ~ResourcePackage() override;

    const std::string& PackageName() const { return packageName_; }
    // The status of the last initialisation (None before the first).
    EOperationStatus InitializeStatus() const;
    // The play mode of the last initialisation; throws before the first.
    EPlayMode PlayMode() const;

    // A new initialisation is refused (the operation fails) while one runs or after one succeeded.
    Ref<InitializationOperation> InitializeAsync(const InitializeParameters& parameters);

    // The newest version on the delivery server (Host, Web); the built-in one offline.
    // appendTimeTicks adds a time stamp query parameter so that no cache answers; timeout in seconds.
    Ref<RequestPackageVersionOperation> RequestPackageVersionAsync(bool appendTimeTicks = true, int timeout = 60);
    // Fetches, checks (hash, then signature against the built-in public key) and activates the manifest of
    // `packageVersion`; with autoSaveVersion the version becomes the one a later start uses (Host).
    Ref<UpdatePackageManifestOperation> UpdatePackageManifestAsync(std::string packageVersion,
                                                                   bool autoSaveVersion = true, int timeout = 60);
    // The version of the active manifest (empty before an initialisation succeeded).
    std::string GetPackageVersion() const;
    // Where the initialised package reads its built-in files and keeps its cache; throws before.
    BuiltinLayout BuiltinFolder() const;
    CacheLayout CacheFolder() const;

    // Over every bundle the active manifest needs that neither the application nor the cache holds.
    Ref<ResourceDownloader> CreateResourceDownloader(int downloadingMaxNumber = 10, int failedTryAgain = 3,
                                                     int timeout = 60);
    // Removes cached bundles and package files that the active manifest no longer needs.
    Ref<ClearUnusedCacheFilesOperation> ClearUnusedCacheFilesAsync();

    // Whether the active manifest holds an asset at `location`.
    bool CheckLocationValid(std::string_view location) const;

    // A bundle's stored bytes (still scrambled, as its file or its download holds them) and its entry of the
    // active manifest, for a caller that checks them itself before it trusts them.
    struct StoredBundle {
        BundleInfo bundle;
        std::shared_ptr<const Bytes> bytes;
    };
    // The bundle holding `location`. A local file (built in, cached, delivered) is read now, unchecked; a
    // bundle of the delivery server (web play) gives the bytes it was loaded from, else those of the web file
    // cache. Throws KeyNotFoundException for a location the package does not hold, InvalidOperationException
    // for simulated content and for a web bundle that is neither loaded nor in the web file cache.
    StoredBundle GetStoredBundle(const std::string& location) const;

    Ref<AssetHandle> LoadAssetAsync(const std::string& location, const rt::Type* type = nullptr);
    Ref<SubAssetsHandle> LoadSubAssetsAsync(const std::string& location, const rt::Type* type = nullptr);
    Ref<AllAssetsHandle> LoadAllAssetsAsync(const std::string& location, const rt::Type* type = nullptr);
    template <class T>
    Ref<AssetHandle> LoadAssetAsync(const std::string& location) {
        return LoadAssetAsync(location, rt::TypeOf<T>());
    }
    template <class T>
    Ref<SubAssetsHandle> LoadSubAssetsAsync(const std::string& location) {
        return LoadSubAssetsAsync(location, rt::TypeOf<T>());
    }
    template <class T>
    Ref<AllAssetsHandle> LoadAllAssetsAsync(const std::string& location) {
        return LoadAllAssetsAsync(location, rt::TypeOf<T>());
    }

    // Loads at once, for callers that cannot wait a frame: the handle is done when the call returns. It
    // succeeds when every bundle the asset needs is at hand (loaded, built in, delivered, simulated, cached,
    // or in the web memory cache); one that would need a download fails at once and starts none.
    Ref<AssetHandle> LoadAssetSync(const std::string& location, const rt::Type* type = nullptr);
    template <class T>
    Ref<AssetHandle> LoadAssetSync(const std::string& location) {
        return LoadAssetSync(location, rt::TypeOf<T>());
    }

    // Unloads the assets that no handle holds, and then the bundles no loaded asset needs. Unloaded asset
    // objects compare equal to none.
    void UnloadUnusedAssets();
    // Unloads everything; existing handles become invalid.
    void ForceUnloadAllAssets();

    // Counts of what is loaded (observability for tests and diagnostics).
    std::size_t LoadedBundleCount() const { return bundles_.size(); }
    std::size_t ProviderCount() const { return providers_.size(); }

    // Internal: the package goes away (AssetSystem::DestroyPackage, DestroyAll).
    void Destroy();

private:
    Ref<AssetProvider> GetProvider(int kind, const std::string& location);
    Ref<BundleLoader> GetBundleLoader(const BundleInfo& bundle);
    Ref<PlayModeImpl> ReadyMode(const char* what) const;

    std::string packageName_;
    Ref<PlayModeImpl> mode_;
    Ref<InitializationOperation> initialization_;
    std::map<std::string, Ref<BundleLoader>> bundles_;
    std::map<std::string, Ref<AssetProvider>> providers_;
    bool destroyed_ = false;
};

}  // namespace vorn::assets
