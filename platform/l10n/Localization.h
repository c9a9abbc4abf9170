#pragma once
// The localisation library: terms by key and language from one language
// table, which the library obtains through its list of bundle resource
// managers (hooks appended by the application), and the current language.
//
// The table is a settings asset of type vorn.l10n.LanguageSourceAsset, e.g. a
// content file Settings/Languages.asset:
//   {"type": "vorn.l10n.LanguageSourceAsset",
//    "fields": {"languages": ["English", "Chinese"],
//               "terms": {"Start": ["Start", "开始"], "Loading": ["Loading...", "加载中..."]}}}
// A term's values follow the order of "languages"; a missing or empty value
// means the term has no translation in that language.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/SettingsAsset.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace vorn::l10n {

class LanguageSourceAsset : public engine::SettingsAsset {
    VORN_CLASS(LanguageSourceAsset, engine::SettingsAsset)
public:
    std::vector<std::string> languages;
    std::map<std::string, std::vector<std::string>> terms;

    // -1 when the table has no such language.
    int GetLanguageIndex(std::string_view language) const;
    std::optional<std::string> GetTranslation(std::string_view term, std::string_view language) const;
};

// A place the library can load its table from (the content's bundles).
class IResourceManagerBundle : public RefCounted {
public:
    // The asset named `path` of type `assetType`, or none; may throw.
    virtual Ref<engine::Object> LoadFromBundle(const std::string& path, const rt::Type* assetType) = 0;
};

class LocalizationManager {
public:
    // The name the library asks its hooks for, and where the content keeps it.
    static constexpr const char* GlobalSourcesName = "Languages";
    static constexpr const char* GlobalSourcesLocation = "Assets/Bundles/Settings/Languages.asset";

    static void AddBundleResourceManager(Ref<IResourceManagerBundle> manager);
    static const std::vector<Ref<IResourceManagerBundle>>& BundleResourceManagers();

    // Asks the hooks in order for the table; the first LanguageSourceAsset
    // they give becomes the source. A hook that throws is reported on the
    // console as a warning and the next one is asked. Without an answer the
    // library has no source.
    static void UpdateSources();
    // The source in use (loaded on first need), or none.
    static Ref<LanguageSourceAsset> Source();

    static const std::string& CurrentLanguage();
    // Reloads the sources, then sets the language (also one the table lacks).
    static void SetCurrentLanguage(const std::string& language);

    // The term in the current or the given language; none without a source,
    // for an unknown term or language, or an empty value.
    static std::optional<std::string> GetTranslation(std::string_view term);
    static std::optional<std::string> GetTranslation(std::string_view term, std::string_view language);

    // Test only: no hooks, no source, language "English".
    static void Reset();
};

}  // namespace vorn::l10n
