#pragma once
// The hand-over to the hot-update module "VornGame.Hotfix": LoadCodeAsync
// reads the code bundles from the content, Start registers the metadata
// images, loads the module from verified bytes, registers its types with the
// event system and the window framework and calls VornGame.Hotfix.Entry.Start.

#include <optional>
#include <string>

#include "platform/assets/AssetObjects.h"
#include "platform/assets/BundleFile.h"
#include "platform/assets/ResourcePackage.h"
#include "platform/rt/Module.h"
#include "platform/task/Task.h"
#include "services/AssetManager.h"

namespace vorn::engine {
struct ResetHook;
}

namespace VornGame::Loader {

class CodeLoader {
public:
    static constexpr const char* HotfixModuleName = "VornGame.Hotfix";
    static constexpr const char* EntryTypeName = "VornGame.Hotfix.Entry";
    static constexpr const char* HotfixLocation = "Assets/Bundles/Codes/VornGame.Hotfix.dll.bytes";
    // The base library's stamp in the bundle of metadata images.
    static constexpr const char* MetadataLocation = "Assets/Bundles/Codes/Metadata/vorn_platform.meta.bytes";

    // Every text asset of the bundle holding the module, then of the bundle
    // holding the metadata images. Nothing in the editor.
    static vorn::task::Task<> LoadCodeAsync();
    // Throws when no module named "VornGame.Hotfix" loads, when a code bundle
    // does not match its manifest entry, when two code images are one module,
    // when the module lacks the entry class, or with whatever the entry's
    // Start throws.
    static void Start();
    // The entry's ShowPrivacyPolicy, when the module is loaded and has it.
    static void ShowPrivacyPolicy();

    // The module in use (null before Start), for diagnostics and tests.
    static const vorn::rt::Module* Assembly() { return assembly; }

private:
    // A test reset (Engine::Reset) forgets the module and the loaded code assets.
    static const vorn::engine::ResetHook resetHook_;
    using TextAssets = Core::AssetManager::AssetMap<vorn::assets::TextAsset>;
    static vorn::assets::BundleReader ReadVerifiedBundle();
    static inline const vorn::rt::Module* assembly = nullptr;
    // Web play: the stored bytes the code bundle was loaded from, until Start checks and loads them.
    static inline std::optional<vorn::assets::ResourcePackage::StoredBundle> hotfixStored;
    static inline TextAssets hotfixDlls;
    static inline TextAssets aotDlls;
};

}  // namespace VornGame::Loader
