#pragma once
// The localisation library's hook into the content: it hands out the
// language table that LoadSettings loaded through AssetManager, instead of a
// table built into the application.

#include <string>

#include "platform/l10n/Localization.h"
#include "platform/task/Task.h"

namespace VornGame::Loader {

class LocalizationBundleLoader : public vorn::l10n::IResourceManagerBundle {
    VORN_CLASS(LocalizationBundleLoader, vorn::l10n::IResourceManagerBundle)
public:
    LocalizationBundleLoader() = default;

    // Loads the table (LocalizationManager::GlobalSourcesLocation) into the
    // shared resource, replacing an earlier one; a failed load stores none.
    static vorn::task::Task<> LoadSettings();
    // The loaded table, whatever path and type are asked for;
    // InvalidOperationException while none is loaded.
    vorn::Ref<vorn::engine::Object> LoadFromBundle(const std::string& path, const vorn::rt::Type* assetType) override;

private:
    static inline vorn::Ref<vorn::l10n::LanguageSourceAsset> resource;
};

}  // namespace VornGame::Loader
