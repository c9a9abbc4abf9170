/*
 * Fetches the external image of a toolkit loader, either as a whole texture or as one sprite of an
 * atlas, and reports the outcome through OnExternalLoadSuccess or OnExternalLoadFailed.
 * LoadExternal picks the path and does not wait for it. The atlas path looks in a static handle
 * table shared by the loaders; on a miss it loads the atlas, stores the handle and then takes the
 * sprite.
 */
#include "windows/PUITextureLoader.h"

#include <utility>

#include "platform/assets/AssetObjects.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/Engine.h"
#include "platform/rt/Exception.h"
#include "platform/task/Cancellation.h"
#include "services/AssetManager.h"

namespace VornGame::Loader {

VORN_TYPE(PUITextureLoader);

PUITextureLoader::AtlasTable& PUITextureLoader::atlasHandles() {
    // Never destroyed: the handles stay until the process ends, and must not
    // outlive the asset system in static destruction.
    static AtlasTable* table = new AtlasTable();
    return *table;
}

vorn::Ref<vorn::assets::SubAssetsHandle> PUITextureLoader::CachedAtlas(const std::string& atlasName) {
    // A miss adds no entry, so a lookup never changes CachedAtlasCount.
    auto it = atlasHandles().find(atlasName);
    return it == atlasHandles().end() ? vorn::Ref<vorn::assets::SubAssetsHandle>() : it->second;
}

std::size_t PUITextureLoader::CachedAtlasCount() { return atlasHandles().size(); }

// Drops the entries but keeps the table itself, which the next atlas load fills again.
const vorn::engine::ResetHook PUITextureLoader::resetHook_([] { atlasHandles().clear(); });

void PUITextureLoader::LoadExternal() {
    const std::string atlasName = DataText();
    if (atlasName.empty())
        LoadAsync().Forget();
    else
        LoadFromAtlas(atlasName).Forget();
}

void PUITextureLoader::FreeExternal(vorn::Ref<vorn::ui::Texture>) { (void)DataText(); }

vorn::task::Task<> PUITextureLoader::LoadAsync() {
    // LoadExternal forgets the task, so this reference is what keeps the loader alive across the
    // wait.
    vorn::Ref<PUITextureLoader> self(this);
    Core::AssetManager* assets = Core::AssetManager::Instance();
    if (assets == nullptr) throw vorn::NullReferenceException("AssetManager is not added");
    std::pair<bool, vorn::Ref<vorn::assets::Texture>> result =
        co_await vorn::task::SuppressCancellation(assets->LoadAsync<vorn::assets::Texture>(Url()));
    // A texture the content does not hold is a failed load, like a cancelled one.
    if (result.first || !result.second) {
        OnExternalLoadFailed();
        co_return;
    }
    const vorn::Ref<vorn::assets::Texture>& texture = result.second;
    OnExternalLoadSuccess(vorn::MakeRef<vorn::ui::Texture>(texture, static_cast<float>(texture->Width()),
                                                           static_cast<float>(texture->Height())));
}

vorn::task::Task<> PUITextureLoader::LoadFromAtlas(std::string atlasName) {
    vorn::Ref<PUITextureLoader> self(this);
    if (vorn::Ref<vorn::assets::SubAssetsHandle> cached = CachedAtlas(atlasName); cached.Get() != nullptr) {
        LoadAtlasTexture(*cached);
        co_return;
    }
    vorn::Ref<vorn::assets::SubAssetsHandle> handle =
        vorn::assets::AssetSystem::LoadSubAssetsAsync<vorn::assets::Sprite>(atlasName);
    // Failed or not, the handle is cached: later loaders look their sprite up in it.
    co_await handle;
    // Another loader may have stored the same atlas during the wait. emplace then keeps the
    // earlier entry, and this loader still takes its sprite from its own handle.
    atlasHandles().emplace(atlasName, handle);
    LoadAtlasTexture(*handle);
}

void PUITextureLoader::LoadAtlasTexture(const vorn::assets::SubAssetsHandle& handle) {
    vorn::Ref<vorn::assets::Sprite> sprite = handle.GetSubAssetObject<vorn::assets::Sprite>(Url());
    if (!sprite) {
        OnExternalLoadFailed();
        return;
    }
    // The size comes from the sprite's rectangle, not the atlas: a 64 by 32 sprite in a 1024 by
    // 1024 atlas gives 64 by 32.
    OnExternalLoadSuccess(vorn::MakeRef<vorn::ui::Texture>(sprite, sprite->Rect().width, sprite->Rect().height));
}

}  // namespace VornGame::Loader
