#pragma once
// Load handles. A handle is an operation (awaitable, status, error, progress) that completes when its
// asset is loaded or the load failed; it keeps the asset loaded until ReleaseHandle() (or its last Ref goes;
// the name Release belongs to the reference count).
// The type a load names is the caller's expectation only: the handle gives the asset as stored, and the
// caller casts (GetAssetObject<T>() gives none for another type).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetObjects.h"
#include "platform/assets/Operations.h"
#include "platform/rt/Event.h"

namespace vorn::assets {

class AssetProvider;

class HandleBase : public AssetOperation {
public:
    ~HandleBase() override;
    // Not released, and the package still exists.
    bool IsValid() const;
    // Lets the asset go (it is unloaded by the next UnloadUnusedAssets once no handle holds it). Twice is
    // harmless.
    void ReleaseHandle();
    const std::string& Location() const { return location_; }
    const rt::Type* AssetType() const { return type_; }

protected:
    HandleBase(Ref<AssetProvider> provider, std::string location, const rt::Type* type);
    // The provider's result, none once released.
    AssetProvider* LiveProvider() const;

private:
    friend class ResourcePackage;
    // Follows the provider; separate from construction because completing raises events that hold a Ref.
    void Bind();
    void OnProviderDone();
    Ref<AssetProvider> provider_;
    std::string location_;
    const rt::Type* type_;
    Connection providerDone_;
    bool released_ = false;
};

class AssetHandle : public HandleBase {
public:
    AssetHandle(Ref<AssetProvider> provider, std::string location, const rt::Type* type);
    // The loaded asset; none while loading, after a failed load and after ReleaseHandle().
    Ref<engine::Object> AssetObject() const;
    template <class T>
    Ref<T> GetAssetObject() const {
        return RefCast<T>(AssetObject());
    }
};

class SubAssetsHandle : public HandleBase {
public:
    SubAssetsHandle(Ref<AssetProvider> provider, std::string location, const rt::Type* type);
    // An atlas's sprites, a texture's one sprite, otherwise the asset itself; empty when not loaded.
    std::vector<Ref<engine::Object>> SubAssetObjects() const;
    // The first sub-asset of that name whose type is `type` or derived from it (any type when null).
    Ref<engine::Object> GetSubAssetObject(std::string_view name, const rt::Type* type = nullptr) const;
    template <class T>
    Ref<T> GetSubAssetObject(std::string_view name) const {
        return RefCast<T>(GetSubAssetObject(name, rt::TypeOf<T>()));
    }
};

class AllAssetsHandle : public HandleBase {
public:
    AllAssetsHandle(Ref<AssetProvider> provider, std::string location, const rt::Type* type);
    // Every asset of the bundle that holds the location, in manifest order; nothing when not loaded.
    std::optional<std::vector<Ref<engine::Object>>> AllAssetObjects() const;
};

}  // namespace vorn::assets
