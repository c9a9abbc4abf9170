/*
 * Stores asset lists by key in a plain vector of shared entries. ContainsKey, TryGetValue and Add
 * go through operator[], so they agree on which entry a key means. An absent list is kept distinct
 * from an empty one.
 */
#include "services/AssetDictionary.h"

#include <algorithm>

namespace VornGame::Core {

VORN_TYPE(AssetKeyValue).Field("key", &AssetKeyValue::key).Field("values", &AssetKeyValue::values);
VORN_TYPE(AssetDictionary).Field("dic", &AssetDictionary::dic);

void AssetKeyValue::Add(vorn::Ref<vorn::engine::Object> asset) {
    if (values) values->push_back(std::move(asset));
}

std::optional<AssetList> AssetKeyValue::FindAll(
    const std::function<bool(const vorn::Ref<vorn::engine::Object>&)>& match) const {
    if (!values) return std::nullopt;
    AssetList out;
    for (const auto& v : *values)
        if (match(v)) out.push_back(v);
    return out;
}

vorn::Ref<AssetKeyValue> AssetDictionary::operator[](std::string_view key) const {
    for (const auto& entry : dic)
        if (entry.Get() && entry->key == key) return entry;
    return {};
}

// True also for an entry whose list is absent.
bool AssetDictionary::ContainsKey(std::string_view key) const { return (*this)[key].Get() != nullptr; }

bool AssetDictionary::TryGetValue(std::string_view key, std::optional<AssetList>& assets) const {
    if (vorn::Ref<AssetKeyValue> entry = (*this)[key]) {
        // Copies the list: adding to the result leaves the entry unchanged, though both refer to
        // the same assets.
        assets = entry->values;
        return true;
    }
    assets.reset();
    return false;
}

bool AssetDictionary::Contains(const vorn::engine::Object* asset) const {
    for (const auto& entry : dic) {
        if (!entry.Get()) continue;
        // Reached only while no earlier entry matched: with the asset in the first entry, an
        // absent list in the second does not throw.
        if (!entry->values)
            throw vorn::NullReferenceException("the entry \"" + entry->key + "\" of the asset dictionary has no list");
        if (std::any_of(entry->values->begin(), entry->values->end(),
                        [asset](const vorn::Ref<vorn::engine::Object>& v) { return v.Get() == asset; }))
            return true;
    }
    return false;
}

void AssetDictionary::Clear() { dic.clear(); }

void AssetDictionary::Add(std::string key, std::optional<AssetList> assets) {
    if (vorn::Ref<AssetKeyValue> entry = (*this)[key]) {
        // The entry is the object dic refers to, so this changes it in place; an absent list
        // replaces the old one too.
        entry->values = std::move(assets);
        return;
    }
    dic.push_back(vorn::MakeRef<AssetKeyValue>(std::move(key), std::move(assets)));
}

}  // namespace VornGame::Core
