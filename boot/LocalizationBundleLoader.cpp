/*
 * Splits the table's delivery in two: LoadSettings fetches it asynchronously into a static
 * reference, and LoadFromBundle hands that out synchronously, so the first must have finished
 * before the second is called.
 */
#include "boot/LocalizationBundleLoader.h"

#include "platform/rt/Format.h"
#include "services/AssetManager.h"
#include "services/Debugger.h"

namespace VornGame::Loader {

VORN_TYPE(LocalizationBundleLoader);

vorn::task::Task<> LocalizationBundleLoader::LoadSettings() {
    Core::AssetManager* assets = Core::AssetManager::Instance();
    if (assets == nullptr) throw vorn::NullReferenceException("AssetManager is not added");
    // An exception from the awaited load leaves before the assignment below, so an earlier table
    // stays in place; a result of none does replace it.
    vorn::Ref<vorn::l10n::LanguageSourceAsset> table = co_await assets->LoadAsync<vorn::l10n::LanguageSourceAsset>(
        vorn::l10n::LocalizationManager::GlobalSourcesLocation);
    resource = table;
}

// Path and type serve the log line only; a null type is logged as "null".
vorn::Ref<vorn::engine::Object> LocalizationBundleLoader::LoadFromBundle(const std::string& path,
                                                                         const vorn::rt::Type* assetType) {
    Core::Debugger::Log(vorn::Format("LocalizationBundleLoader.LoadFromBundle path:{0} type:{1}", path,
                                     assetType ? assetType->Name() : std::string("null")));
    if (resource) return resource;
    throw vorn::InvalidOperationException(
        std::string("the language table asset is not loaded: check that LocalizationBundleLoader.LoadSettings has "
                    "been called and that ") +
        vorn::l10n::LocalizationManager::GlobalSourcesLocation + " lies in the content's built-in settings folder");
}

}  // namespace VornGame::Loader
