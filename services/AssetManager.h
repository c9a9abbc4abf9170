#pragma once
// Awaitable loads from the content package. Each load takes a handle of the asset system, awaits it, reads
// the result, releases the handle and completes; nothing is kept between loads. A caller that must keep an
// asset pinned holds its own handle.

#include <string>

#include <tsl/ordered_map.h>

#include "kernel/Singleton.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/SettingsAsset.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"
#include "platform/task/AsyncOperation.h"
#include "platform/task/Task.h"

namespace VornGame::Core {

class AssetManager : public Singleton<AssetManager> {
    VORN_CLASS(AssetManager, Singleton<AssetManager>)
public:
    template <class T>
    using AssetMap = tsl::ordered_map<std::string, vorn::Ref<T>>;

    // The asset at `location` as a T; none when the load failed; an asset of another type fails the task
    // with InvalidCastException.
    template <class T>
    vorn::task::Task<vorn::Ref<T>> LoadAsync(std::string location);
    // Any settings asset at `location`; none when it is not a T.
    template <class T>
    vorn::task::Task<vorn::Ref<T>> LoadAssetFileAsync(std::string location);
    // The sub-asset named `subAssetName` of type T of the asset at `location`, or none.
    template <class T>
    vorn::task::Task<vorn::Ref<T>> LoadSubAssetsAsync(std::string location, std::string subAssetName);
    // Every asset of the bundle that holds `location`, by asset name, in the order the asset system lists
    // them. Fails when there is no asset list, an element is not a T, or two assets share a name.
    template <class T>
    vorn::task::Task<AssetMap<T>> LoadAllAsync(std::string location);

    // Unloads the assets of "DefaultPackage" that no handle holds; KeyNotFoundException without that package.
    void UnloadUnusedAssets();

private:
    // Releases the handle once: explicitly right after the read, or when the load ends with an error.
    class HandleRelease {
    public:
        explicit HandleRelease(vorn::assets::HandleBase& handle) : handle_(&handle) {}
        ~HandleRelease() { Release(); }
        HandleRelease(const HandleRelease&) = delete;
        HandleRelease& operator=(const HandleRelease&) = delete;
        void Release() {
            if (handle_) handle_->ReleaseHandle();
            handle_ = nullptr;
        }

    private:
        vorn::assets::HandleBase* handle_;
    };

    template <class T>
    static vorn::Ref<T> StrictCast(const vorn::Ref<vorn::engine::Object>& asset) {
        if (!asset) return {};
        vorn::Ref<T> result = vorn::RefCast<T>(asset);
        if (!result)
            throw vorn::InvalidCastException("Unable to cast object of type '" + asset->GetType()->FullName() +
                                             "' to type '" + vorn::rt::TypeOf<T>()->FullName() + "'.");
        return result;
    }
};

template <class T>
vorn::task::Task<vorn::Ref<T>> AssetManager::LoadAsync(std::string location) {
    vorn::Ref<vorn::assets::AssetHandle> handle =
        vorn::assets::AssetSystem::LoadAssetAsync(location, vorn::rt::TypeOf<T>());
    HandleRelease release(*handle);
    co_await handle;
    vorn::Ref<vorn::engine::Object> asset = handle->AssetObject();
    release.Release();
    co_return StrictCast<T>(asset);
}

template <class T>
vorn::task::Task<vorn::Ref<T>> AssetManager::LoadAssetFileAsync(std::string location) {
    vorn::Ref<vorn::assets::AssetHandle> handle =
        vorn::assets::AssetSystem::LoadAssetAsync(location, vorn::rt::TypeOf<vorn::engine::SettingsAsset>());
    HandleRelease release(*handle);
    co_await handle;
    vorn::Ref<vorn::engine::Object> asset = handle->AssetObject();
    release.Release();
    co_return vorn::RefCast<T>(asset);
}

template <class T>
vorn::task::Task<vorn::Ref<T>> AssetManager::LoadSubAssetsAsync(std::string location, std::string subAssetName) {
    vorn::Ref<vorn::assets::SubAssetsHandle> handle =
        vorn::assets::AssetSystem::LoadSubAssetsAsync(location, vorn::rt::TypeOf<T>());
    HandleRelease release(*handle);
    co_await handle;
    vorn::Ref<vorn::engine::Object> subAsset = handle->GetSubAssetObject(subAssetName, vorn::rt::TypeOf<T>());
    release.Release();
    co_return vorn::RefCast<T>(subAsset);
}

template <class T>
vorn::task::Task<AssetManager::AssetMap<T>> AssetManager::LoadAllAsync(std::string location) {
    vorn::Ref<vorn::assets::AllAssetsHandle> handle =
        vorn::assets::AssetSystem::LoadAllAssetsAsync(location, vorn::rt::TypeOf<T>());
    HandleRelease release(*handle);
    co_await handle;
    AssetMap<T> map;
    auto assets = handle->AllAssetObjects();
    if (!assets)
        throw vorn::NullReferenceException("the asset system gave no asset list for " + location +
                                           (handle->Error().empty() ? std::string() : ": " + handle->Error()));
    for (const vorn::Ref<vorn::engine::Object>& element : *assets) {
        if (!element) throw vorn::InvalidCastException("an asset of " + location + " is missing");
        vorn::Ref<T> asset = StrictCast<T>(element);
        if (!map.emplace(asset->Name(), asset).second)
            throw vorn::ArgumentException("An item with the same key has already been added. Key: " + asset->Name());
    }
    release.Release();
    co_return map;
}

}  // namespace VornGame::Core

extern template class VornGame::Singleton<VornGame::Core::AssetManager>;
