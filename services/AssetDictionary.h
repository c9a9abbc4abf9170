#pragma once
// The buckets of the built-in resource index: a list of (key, values) entries read from the "ResManager"
// settings asset. Every lookup is a linear scan in saved order that takes the first entry of a key.
//
//   "resDic": {"dic": [{"key": "SceneObject", "values": [{"resource": "Templates/Popup"}]},
//                      {"key": "SettingsAsset", "values": [{"resource": "AudioClipSetting"}]}]}

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame::Core {

using AssetList = std::vector<vorn::Ref<vorn::engine::Object>>;

class AssetKeyValue : public vorn::RefCounted {
    VORN_CLASS(AssetKeyValue, vorn::RefCounted)
public:
    AssetKeyValue() = default;
    AssetKeyValue(std::string key, std::optional<AssetList> values) : key(std::move(key)), values(std::move(values)) {}

    std::string key;
    // Empty at start; absent when the saved form says null.
    std::optional<AssetList> values = AssetList{};

    // Appends; nothing when the list is absent.
    void Add(vorn::Ref<vorn::engine::Object> asset);
    // The values for which `match` holds, in order; absent when the list is absent.
    std::optional<AssetList> FindAll(const std::function<bool(const vorn::Ref<vorn::engine::Object>&)>& match) const;
    template <class T, class F>
    std::optional<std::vector<T>> Select(F&& map) const {
        if (!values) return std::nullopt;
        std::vector<T> out;
        out.reserve(values->size());
        for (const auto& v : *values) out.push_back(map(v));
        return out;
    }
};

class AssetDictionary : public vorn::RefCounted {
    VORN_CLASS(AssetDictionary, vorn::RefCounted)
public:
    std::vector<vorn::Ref<AssetKeyValue>> dic;

    // The first entry with the key, or none (nothing is inserted).
    vorn::Ref<AssetKeyValue> operator[](std::string_view key) const;
    bool ContainsKey(std::string_view key) const;
    // The entry's list (absent when the entry has none) and true; nothing and false without the key.
    bool TryGetValue(std::string_view key, std::optional<AssetList>& assets) const;
    // Whether any entry's list holds the asset; NullReferenceException at an entry without a list.
    bool Contains(const vorn::engine::Object* asset) const;
    void Clear();
    // Replaces the list of the first entry with the key (keeping its place), else appends an entry.
    void Add(std::string key, std::optional<AssetList> assets);
};

}  // namespace VornGame::Core
