#pragma once
// Internal: loaded bundles and asset providers of a package.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/AssetObjects.h"
#include "platform/assets/BundleFetch.h"
#include "platform/assets/Operations.h"
#include "platform/assets/PlayModeImpl.h"

namespace vorn::assets {

class ResourcePackage;

// One bundle being loaded or loaded; its asset objects are decoded on first use and shared by every
// provider. Driven by the providers that need it.
class BundleLoader : public AssetOperation {
public:
    BundleLoader(Ref<PlayModeImpl> mode, BundleInfo bundle);
    ~BundleLoader() override;

    const BundleInfo& Bundle() const { return bundle_; }
    struct Decoded {
        Ref<engine::Object> asset;
        std::vector<Ref<engine::Object>> subAssets;
    };
    // Throws when the bundle does not hold the location or its payload does not decode. `loaded` are the
    // loaded bundles of the request (this one among them), where asset references of settings assets are
    // looked up.
    const Decoded& GetAsset(const AssetInfo& asset, const std::vector<Ref<BundleLoader>>& loaded);
    // Marks every decoded object unloaded.
    void Unload();
    void Step() { OperationSystem::UpdateNow(*this); }
    void Abort() { OnAbort(); }
    // Whether one step can finish it: loaded, or its bytes are local (built in, delivered, simulated, cached,
    // in the web memory cache) and no download of it is under way.
    bool IsAtHand() const;
    // A bundle of the delivery server (web play): the checked stored bytes it was loaded from, kept while it
    // is loaded. None for other sources.
    const std::shared_ptr<const Bytes>& StoredBytes() const { return stored_; }

protected:
    void OnUpdate() override;
    void OnAbort() override;

private:
    void LoadSimulated();
    // Host: reads the cached file, fetching it first when it is missing or failed its check.
    bool LoadFromCache();
    Ref<PlayModeImpl> mode_;
    BundleInfo bundle_;
    std::optional<BundleReader> reader_;
    std::shared_ptr<const Bytes> stored_;
    Ref<detail::BundleFetch> fetch_;
    bool refetched_ = false;
    std::map<std::string, Decoded> decoded_;
    std::vector<std::string> decoding_;  // locations being decoded (references may nest)
};

enum class ProviderKind { Asset, SubAssets, AllAssets };

class AssetProvider : public AssetOperation {
public:
    AssetProvider(ResourcePackage* package, ProviderKind kind, AssetInfo asset, std::vector<Ref<BundleLoader>> bundles);
    ~AssetProvider() override;

    ProviderKind Kind() const { return kind_; }
    const AssetInfo& Info() const { return info_; }
    ResourcePackage* Package() const { return package_; }
    void Detach() { package_ = nullptr; }
    int handleCount = 0;
    // AllAssets: the assets of the bundle, in manifest order.
    std::vector<AssetInfo> bundleAssets;

    Ref<engine::Object> asset;
    std::vector<Ref<engine::Object>> subAssets;
    std::optional<std::vector<Ref<engine::Object>>> allAssets;

    // Fails at once (a location the package does not hold).
    void FailNow(std::string error) { Fail(std::move(error)); }
    // The first bundle it needs that is not at hand (BundleLoader::IsAtHand), or none.
    const BundleInfo* BundleNotAtHand() const;

protected:
    void OnUpdate() override;
    void OnAbort() override;

private:
    ResourcePackage* package_;
    ProviderKind kind_;
    AssetInfo info_;
    std::vector<Ref<BundleLoader>> bundles_;  // dependencies first, the asset's own bundle last
};

}  // namespace vorn::assets
