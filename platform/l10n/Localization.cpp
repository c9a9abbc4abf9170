/*
 * Finds translations in a single language table that is fetched from registered hooks when first
 * needed. The hooks, the table and the current language share one static state. A lookup obtains
 * the table through Source(), turns the language into a column index and reads that column of the
 * term's row.
 */
#include "platform/l10n/Localization.h"

#include <exception>

#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"

// These names match the keys under "fields" in the asset file, so renaming one means changing the
// content as well.
VORN_TYPE(vorn::l10n::LanguageSourceAsset)
    .Field("languages", &vorn::l10n::LanguageSourceAsset::languages)
    .Field("terms", &vorn::l10n::LanguageSourceAsset::terms);

namespace vorn::l10n {
namespace {

struct State {
    std::vector<Ref<IResourceManagerBundle>> managers;
    Ref<LanguageSourceAsset> source;
    // Means the hooks have been asked, not that one of them delivered a table.
    bool loaded = false;
    std::string language = "English";
};

State& S() {
    static State s;
    return s;
}

}  // namespace

int LanguageSourceAsset::GetLanguageIndex(std::string_view language) const {
    // The match is exact and case-sensitive; if a language is listed twice, the first one wins.
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (languages[i] == language) return static_cast<int>(i);
    return -1;
}

std::optional<std::string> LanguageSourceAsset::GetTranslation(std::string_view term, std::string_view language) const {
    const int index = GetLanguageIndex(language);
    if (index < 0) return std::nullopt;
    auto it = terms.find(std::string(term));
    // Rows may be shorter than the language list: with English and Chinese listed, a row of one
    // value has nothing at index 1, so Chinese gives none.
    if (it == terms.end() || static_cast<std::size_t>(index) >= it->second.size()) return std::nullopt;
    const std::string& value = it->second[static_cast<std::size_t>(index)];
    if (value.empty()) return std::nullopt;
    return value;
}

void LocalizationManager::AddBundleResourceManager(Ref<IResourceManagerBundle> manager) {
    if (!manager) throw ArgumentNullException("manager");
    // Adding a hook does not trigger a load. After a load that found nothing, it is first asked at
    // the next UpdateSources or SetCurrentLanguage.
    S().managers.push_back(std::move(manager));
}

const std::vector<Ref<IResourceManagerBundle>>& LocalizationManager::BundleResourceManagers() { return S().managers; }

void LocalizationManager::UpdateSources() {
    auto& s = S();
    // Set before the hooks run, so a hook that looks up a translation gets none instead of
    // starting another load. The old table is dropped first too, and a failed reload leaves no
    // source.
    s.loaded = true;
    s.source = nullptr;
    const auto managers = s.managers;  // a hook may append another
    for (const auto& manager : managers) {
        try {
            Ref<engine::Object> found = manager->LoadFromBundle(GlobalSourcesName, rt::TypeOf<LanguageSourceAsset>());
            // An answer that is empty or of another type falls through to the next hook.
            if (Ref<LanguageSourceAsset> table = RefCast<LanguageSourceAsset>(found)) {
                s.source = std::move(table);
                return;
            }
        } catch (const std::exception& e) {
            engine::Console::Warning(std::string("Localization: a bundle resource manager failed: ") + e.what());
        }
    }
}

Ref<LanguageSourceAsset> LocalizationManager::Source() {
    auto& s = S();
    // Once asked, a missing table is not asked for again on every lookup; an unloaded one is.
    const bool unloaded = s.source.Get() != nullptr && !s.source;
    if (!s.loaded || unloaded) UpdateSources();
    return s.source;
}

const std::string& LocalizationManager::CurrentLanguage() { return S().language; }

void LocalizationManager::SetCurrentLanguage(const std::string& language) {
    // Hooks run while the previous language is still current.
    UpdateSources();
    S().language = language;
}

std::optional<std::string> LocalizationManager::GetTranslation(std::string_view term) {
    return GetTranslation(term, S().language);
}

std::optional<std::string> LocalizationManager::GetTranslation(std::string_view term, std::string_view language) {
    // This reference keeps the table alive during the lookup.
    Ref<LanguageSourceAsset> source = Source();
    if (!source) return std::nullopt;
    return source->GetTranslation(term, language);
}

void LocalizationManager::Reset() { S() = State{}; }

}  // namespace vorn::l10n
