#pragma once
// The toolkit's image loader for external images. Without user data the url
// is a texture location, loaded through AssetManager; with user data (text)
// that is an atlas location and the url names a sprite in it. Atlases are
// loaded once per process and stay loaded: every later loader of an atlas
// gets its sprite at once.

#include <cstddef>
#include <string>
#include <unordered_map>

#include "platform/assets/AssetHandle.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"
#include "platform/ui/Loader.h"

namespace vorn::engine {
struct ResetHook;
}

namespace VornGame::Loader {

class PUITextureLoader : public vorn::ui::Loader {
    VORN_CLASS(PUITextureLoader, vorn::ui::Loader)
public:
    PUITextureLoader() = default;

    void LoadExternal() override;
    // Releases nothing: plain textures hold no handle, atlas handles stay cached.
    void FreeExternal(vorn::Ref<vorn::ui::Texture> texture) override;

    // A missing or cancelled texture reports a failed load.
    vorn::task::Task<> LoadAsync();
    vorn::task::Task<> LoadFromAtlas(std::string atlasName);

    // The cached handle of an atlas, or none (diagnostics, tests).
    static vorn::Ref<vorn::assets::SubAssetsHandle> CachedAtlas(const std::string& atlasName);
    static std::size_t CachedAtlasCount();

private:
    // A test reset (Engine::Reset) forgets every cached atlas: the asset system they belong to is torn down
    // between tests.
    static const vorn::engine::ResetHook resetHook_;
    using AtlasTable = std::unordered_map<std::string, vorn::Ref<vorn::assets::SubAssetsHandle>>;
    static AtlasTable& atlasHandles();
    void LoadAtlasTexture(const vorn::assets::SubAssetsHandle& handle);
};

}  // namespace VornGame::Loader
