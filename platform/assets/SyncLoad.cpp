// Loads that finish inside the call: the asset system's pieces that can complete without waiting a frame.

#include <filesystem>

#include "platform/assets/PackageInternal.h"
#include "platform/assets/ResourcePackage.h"

namespace vorn::assets {

bool BundleLoader::IsAtHand() const {
    if (IsDone()) return true;
    if (fetch_) return false;
    switch (mode_->SourceOf(bundle_)) {
        case BundleSource::Simulated:
        case BundleSource::Builtin:
        case BundleSource::Delivery:
            return true;
        case BundleSource::Cache: {
            std::error_code ec;
            const auto size = std::filesystem::file_size(mode_->Cache().BundlePath(bundle_), ec);
            return !ec && size == bundle_.size;
        }
        case BundleSource::Remote:
            return mode_->FindWebCache(bundle_.sha256) != nullptr;
    }
    return false;
}

const BundleInfo* AssetProvider::BundleNotAtHand() const {
    for (const auto& b : bundles_)
        if (!b->IsAtHand()) return &b->Bundle();
    return nullptr;
}

Ref<AssetHandle> ResourcePackage::LoadAssetSync(const std::string& location, const rt::Type* type) {
    Ref<AssetProvider> provider = GetProvider(static_cast<int>(ProviderKind::Asset), location);
    if (!provider->IsDone()) {
        const BundleInfo* missing = provider->BundleNotAtHand();
        if (!missing) OperationSystem::UpdateNow(*provider);
        if (!provider->IsDone()) {
            const std::string error =
                missing ? "cannot load " + location + " at once: bundle " + missing->name + " must be downloaded first"
                        : "cannot load " + location + " at once";
            if (provider->handleCount == 0) {
                // Made by this call: it fails before its first slice, so no download starts (a later
                // asynchronous load makes a new one).
                provider->FailNow(error);
            } else {
                // Asynchronous loads wait on it: it carries on, and this caller gets a failure of its own.
                provider =
                    MakeRef<AssetProvider>(this, ProviderKind::Asset, AssetInfo{location, {}, AssetKind::Bytes, {}},
                                           std::vector<Ref<BundleLoader>>{});
                provider->FailNow(error);
            }
        }
    }
    auto handle = MakeRef<AssetHandle>(provider, location, type);
    handle->Bind();
    return handle;
}

}  // namespace vorn::assets
