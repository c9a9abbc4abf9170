/*
 * Ties a play mode to two tables: providers, one per kind and location, and the bundle loaders
 * they share. A load call finds or makes a provider, which holds references to the loaders of its
 * bundle and that bundle's dependencies, and wraps it in a handle. Unloading runs the other way,
 * providers before bundles, because a bundle counts as unused only once the providers have let go
 * of it. Most other calls pass through ReadyMode, which throws until an initialisation has
 * succeeded and again after Destroy.
 */
#include "platform/assets/ResourcePackage.h"

#include "platform/assets/PackageInternal.h"
#include "platform/assets/PlayModeImpl.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {

ResourcePackage::ResourcePackage(std::string packageName) : packageName_(std::move(packageName)) {}

// Providers are made with a pointer to this package and handles can outlive it, so the providers
// in the table are detached before it goes.
ResourcePackage::~ResourcePackage() { ForceUnloadAllAssets(); }

EOperationStatus ResourcePackage::InitializeStatus() const {
    return initialization_ ? initialization_->Status() : EOperationStatus::None;
}

// mode_ is set as soon as an initialisation starts, so this also answers while one is running and
// after one has failed.
EPlayMode ResourcePackage::PlayMode() const {
    if (!mode_) throw InvalidOperationException("package " + packageName_ + " was never initialised");
    return mode_->Mode();
}

// A refusal is returned as an operation that carries the reason and is started like a real one, so
// the caller waits for both in the same way. It is not stored in initialization_, so
// InitializeStatus keeps reporting the real attempt.
Ref<InitializationOperation> ResourcePackage::InitializeAsync(const InitializeParameters& parameters) {
    Ref<InitializationOperation> op;
    if (destroyed_) {
        op = MakeRef<InitializationOperation>("package " + packageName_ + " was destroyed");
    } else if (initialization_ && initialization_->Status() != EOperationStatus::Failed) {
        op = MakeRef<InitializationOperation>(initialization_->Status() == EOperationStatus::Succeed
                                                  ? "package " + packageName_ + " is already initialised"
                                                  : "package " + packageName_ + " is being initialised");
    } else {
        // A retry after a failure starts from nothing.
        ForceUnloadAllAssets();
        mode_ = MakeRef<PlayModeImpl>(packageName_, parameters);
        op = MakeRef<InitializationOperation>(mode_);
        initialization_ = op;
    }
    OperationSystem::Start(op);
    return op;
}

// Gate for calls that need an initialised package; `what` names the caller in the error. The
// returned reference keeps this mode alive for its user even if mode_ is replaced later.
Ref<PlayModeImpl> ResourcePackage::ReadyMode(const char* what) const {
    // Needs its own test, because Destroy leaves mode_ set.
    if (destroyed_) throw InvalidOperationException("package " + packageName_ + " was destroyed");
    if (!mode_ || !mode_->IsInitialized())
        throw InvalidOperationException(std::string(what) + ": package " + packageName_ + " is not initialised");
    return mode_;
}

BuiltinLayout ResourcePackage::BuiltinFolder() const { return ReadyMode("BuiltinFolder")->Builtin(); }
CacheLayout ResourcePackage::CacheFolder() const { return ReadyMode("CacheFolder")->Cache(); }

Ref<RequestPackageVersionOperation> ResourcePackage::RequestPackageVersionAsync(bool appendTimeTicks, int timeout) {
    // ReadyMode throws before an operation exists, so a package that is not ready gives the caller
    // an exception here, not a failed operation.
    auto op =
        MakeRef<RequestPackageVersionOperation>(ReadyMode("RequestPackageVersionAsync"), appendTimeTicks, timeout);
    OperationSystem::Start(op);
    return op;
}

Ref<UpdatePackageManifestOperation> ResourcePackage::UpdatePackageManifestAsync(std::string packageVersion,
                                                                                bool autoSaveVersion, int timeout) {
    auto op = MakeRef<UpdatePackageManifestOperation>(ReadyMode("UpdatePackageManifestAsync"),
                                                      std::move(packageVersion), autoSaveVersion, timeout);
    OperationSystem::Start(op);
    return op;
}

std::string ResourcePackage::GetPackageVersion() const {
    return mode_ && mode_->IsInitialized() ? mode_->ActiveVersion() : std::string();
}

Ref<ResourceDownloader> ResourcePackage::CreateResourceDownloader(int downloadingMaxNumber, int failedTryAgain,
                                                                  int timeout) {
    auto mode = ReadyMode("CreateResourceDownloader");
    std::vector<BundleInfo> files;
    // The entries are copied, so the downloader owns a snapshot of what is missing now; the caller
    // still has to call BeginDownload.
    for (const BundleInfo* bundle : mode->MissingBundles()) files.push_back(*bundle);
    return MakeRef<ResourceDownloader>(mode, std::move(files), downloadingMaxNumber, failedTryAgain, timeout);
}

Ref<ClearUnusedCacheFilesOperation> ResourcePackage::ClearUnusedCacheFilesAsync() {
    auto op = MakeRef<ClearUnusedCacheFilesOperation>(ReadyMode("ClearUnusedCacheFilesAsync"));
    OperationSystem::Start(op);
    return op;
}

bool ResourcePackage::CheckLocationValid(std::string_view location) const {
    return mode_ && mode_->IsInitialized() && mode_->ActiveManifest() &&
           mode_->ActiveManifest()->FindAsset(location) != nullptr;
}

ResourcePackage::StoredBundle ResourcePackage::GetStoredBundle(const std::string& location) const {
    const Ref<PlayModeImpl> mode = ReadyMode("GetStoredBundle");
    // Held for the whole call, since asset and bundle below point into the manifest.
    const std::shared_ptr<const Manifest> manifest = mode->ActiveManifest();
    const AssetInfo* asset = manifest ? manifest->FindAsset(location) : nullptr;
    const BundleInfo* bundle = asset ? manifest->FindBundle(asset->bundle) : nullptr;
    // One error covers three cases: no active manifest, an unknown location, and an asset whose
    // bundle the manifest does not list.
    if (!bundle) throw KeyNotFoundException("package " + packageName_ + " holds no asset " + location);
    StoredBundle out{*bundle, nullptr};
    switch (mode->SourceOf(*bundle)) {
        case BundleSource::Simulated:
            throw InvalidOperationException("simulated bundle " + bundle->name + " has no stored bytes");
        case BundleSource::Remote:
            // The hash in the key keeps a loaded bundle of the same name but other content from
            // answering.
            if (auto it = bundles_.find(bundle->name + "|" + bundle->sha256); it != bundles_.end())
                out.bytes = it->second->StoredBytes();
            if (!out.bytes) out.bytes = mode->FindWebCache(bundle->sha256);
            if (!out.bytes)
                throw InvalidOperationException("bundle file " + bundle->file +
                                                " is neither loaded nor in the web file cache");
            break;
        default:
            out.bytes = std::make_shared<const Bytes>(mode->ReadLocalStored(*bundle));
            break;
    }
    return out;
}

Ref<BundleLoader> ResourcePackage::GetBundleLoader(const BundleInfo& bundle) {
    // Name and hash together: when a new manifest changes a bundle's content, "ui|<old hash>" and
    // "ui|<new hash>" are separate entries, and providers of the old one keep their loader.
    const std::string key = bundle.name + "|" + bundle.sha256;
    // A failed loader is replaced in the table, so the next load tries again.
    if (auto it = bundles_.find(key); it != bundles_.end() && it->second->Status() != EOperationStatus::Failed)
        return it->second;
    auto loader = MakeRef<BundleLoader>(mode_, bundle);
    bundles_[key] = loader;
    return loader;
}

// Finds or makes the provider behind a load. Providers that fail right here, for want of an
// initialised package or a known location, are not put in the table, so a later call looks again.
Ref<AssetProvider> ResourcePackage::GetProvider(int kindValue, const std::string& location) {
    const auto kind = static_cast<ProviderKind>(kindValue);
    // A package that is not initialised (yet, or after a failed initialisation) gives failed loads, so
    // callers see no asset and can wait for a retried initialisation.
    if (!destroyed_ && (!mode_ || !mode_->IsInitialized())) {
        auto failed = MakeRef<AssetProvider>(this, kind, AssetInfo{location, {}, AssetKind::Bytes, {}},
                                             std::vector<Ref<BundleLoader>>{});
        failed->FailNow("load: package " + packageName_ + " is not initialised");
        return failed;
    }
    // Past the test above this throws only for a destroyed package.
    auto mode = ReadyMode("load");
    // The same asset loaded as another kind gets its own provider but shares the bundle loaders.
    // The key holds no hash, so a provider made under an earlier manifest goes on answering until
    // it is unloaded.
    const std::string key = std::to_string(kindValue) + "|" + location;
    if (auto it = providers_.find(key); it != providers_.end() && it->second->Status() != EOperationStatus::Failed)
        return it->second;
    const auto& manifest = mode->ActiveManifest();
    const AssetInfo* info = manifest ? manifest->FindAsset(location) : nullptr;
    if (!info) {
        auto failed = MakeRef<AssetProvider>(this, kind, AssetInfo{location, {}, AssetKind::Bytes, {}},
                                             std::vector<Ref<BundleLoader>>{});
        failed->FailNow("package " + packageName_ + " holds no asset at " + location);
        return failed;
    }
    std::vector<Ref<BundleLoader>> loaders;
    bool allLoaded = true;
    for (const BundleInfo* bundle : manifest->BundleWithDependencies(info->bundle)) {
        loaders.push_back(GetBundleLoader(*bundle));
        // One loader that is unfinished or failed is enough to leave the provider to the regular
        // updates.
        allLoaded = allLoaded && loaders.back()->Status() == EOperationStatus::Succeed;
    }
    auto provider = MakeRef<AssetProvider>(this, kind, *info, std::move(loaders));
    // Filled in before the provider can run, as UpdateNow below may complete it at once.
    if (kind == ProviderKind::AllAssets)
        for (const AssetInfo* a : manifest->AssetsOfBundle(info->bundle)) provider->bundleAssets.push_back(*a);
    providers_[key] = provider;
    // Everything it needs is loaded: the handle is complete before the load call returns.
    if (allLoaded) OperationSystem::UpdateNow(*provider);
    OperationSystem::Start(provider);
    return provider;
}

// The type goes to the handle and not to GetProvider, so loads of one location with different
// types share a provider.
Ref<AssetHandle> ResourcePackage::LoadAssetAsync(const std::string& location, const rt::Type* type) {
    auto handle = MakeRef<AssetHandle>(GetProvider(static_cast<int>(ProviderKind::Asset), location), location, type);
    handle->Bind();
    return handle;
}

Ref<SubAssetsHandle> ResourcePackage::LoadSubAssetsAsync(const std::string& location, const rt::Type* type) {
    auto handle =
        MakeRef<SubAssetsHandle>(GetProvider(static_cast<int>(ProviderKind::SubAssets), location), location, type);
    handle->Bind();
    return handle;
}

Ref<AllAssetsHandle> ResourcePackage::LoadAllAssetsAsync(const std::string& location, const rt::Type* type) {
    auto handle =
        MakeRef<AllAssetsHandle>(GetProvider(static_cast<int>(ProviderKind::AllAssets), location), location, type);
    handle->Bind();
    return handle;
}

void ResourcePackage::UnloadUnusedAssets() {
    // Must come before the bundle pass, since erasing a provider drops its references to loaders.
    // A bundle held by the table and two providers counts 3; with one provider gone it counts 2
    // and stays, with both gone it counts 1 and is unloaded.
    std::erase_if(providers_, [](const auto& entry) {
        const auto& p = entry.second;
        // A provider that is still loading stays even when no handle holds it.
        if (p->handleCount > 0 || !p->IsDone()) return false;
        p->Detach();
        return true;
    });
    // Bundles that only this table still refers to (no provider needs them).
    std::erase_if(bundles_, [](const auto& entry) {
        const auto& b = entry.second;
        if (b->RefCount() > 1) return false;
        // A loader's status is not checked here, so it may still be loading; it is aborted before
        // its content is unloaded.
        b->Abort();
        b->Unload();
        return true;
    });
}

void ResourcePackage::ForceUnloadAllAssets() {
    // Handles may still hold these providers, so clearing the table alone would not cut them off;
    // handleCount is ignored on purpose here.
    for (auto& [key, provider] : providers_) provider->Detach();
    providers_.clear();
    for (auto& [key, bundle] : bundles_) {
        bundle->Abort();
        bundle->Unload();
    }
    bundles_.clear();
}

void ResourcePackage::Destroy() {
    ForceUnloadAllAssets();
    // Operations still holding the play mode keep it alive; the cache folder is free at once.
    if (mode_) mode_->ReleaseCacheLock();
    destroyed_ = true;
}

}  // namespace vorn::assets
