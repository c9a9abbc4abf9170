#pragma once
// The built-in resource index: the settings asset "ResManager" of the built-in resources
// (Resources/ResManager.asset.json), listing object templates and assets in buckets keyed by type name:
// templates under "SceneObject", settings assets under "SettingsAsset", other assets under their class's
// short name. Lookups are linear and build their list on every call: for occasional use (creating singletons
// and dialogs), not per frame.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SettingsAsset.h"
#include "platform/engine/Transform.h"
#include "services/AssetDictionary.h"
#include "services/SingletonRef.h"

namespace VornGame::Core {

class ResManager : public vorn::engine::SettingsAsset {
    VORN_CLASS(ResManager, vorn::engine::SettingsAsset)
public:
    // The keys of the two buckets the lookups single out.
    static constexpr std::string_view TemplateKey = "SceneObject";
    static constexpr std::string_view SettingsKey = "SettingsAsset";

    // The index, loaded from the built-in resources on first use (and again after the engine destroyed it);
    // none when the application has no resource "ResManager", and then every use of it throws.
    static SingletonRef<ResManager> Instance();

    // Saved with the index; not read at run time.
    AssetList resFolders;
    AssetDictionary resDic;

    // Components of T on the templates that carry one; settings assets that are a T; otherwise the bucket of
    // T's short name converted to T (another type gives a none element). Bucket order; empty without the
    // bucket. A bucket without a list throws NullReferenceException.
    template <class T>
    std::vector<vorn::Ref<T>> LoadAll() const;
    // The first of LoadAll<T>() named `n` (a component by its object's name), or none.
    template <class T>
    vorn::Ref<T> Load(std::string_view n) const;
    template <class T>
    vorn::Ref<T> Load() const {
        return Load<T>(vorn::rt::TypeOf<T>()->Name());
    }
    // A copy of the template named `n` (absent: T's short name; empty stays empty) carrying a T, placed under
    // `parent` (none: the scene root) and named exactly `n`; its T, or none without such a template.
    template <class T>
    vorn::Ref<T> CreateEntity(std::optional<std::string> n = std::nullopt,
                              vorn::engine::Transform* parent = nullptr) const;
    // The same for a plain template named `n`.
    vorn::Ref<vorn::engine::SceneObject> CreateEntity(const std::string& n,
                                                      vorn::engine::Transform* parent = nullptr) const;

private:
    // The bucket's list; null without the bucket; throws for a bucket without one.
    const AssetList* Bucket(std::string_view key) const;
    vorn::Ref<vorn::engine::SceneObject> Copy(vorn::engine::SceneObject& original, const std::string& name,
                                              vorn::engine::Transform* parent) const;
};

template <class T>
std::vector<vorn::Ref<T>> ResManager::LoadAll() const {
    std::vector<vorn::Ref<T>> out;
    if constexpr (std::is_base_of_v<vorn::engine::Component, T> && !std::is_same_v<T, vorn::engine::Component>) {
        if (const AssetList* bucket = Bucket(TemplateKey))
            for (const auto& value : *bucket) {
                auto* object = dynamic_cast<vorn::engine::SceneObject*>(value.Get());
                if (!object || !object->IsAlive()) continue;
                if (vorn::Ref<T> component = object->GetComponent<T>()) out.push_back(std::move(component));
            }
    } else if constexpr (std::is_base_of_v<vorn::engine::SettingsAsset, T> &&
                         !std::is_same_v<T, vorn::engine::SettingsAsset>) {
        if (const AssetList* bucket = Bucket(SettingsKey))
            for (const auto& value : *bucket)
                if (vorn::Ref<T> asset = vorn::RefCast<T>(value)) out.push_back(std::move(asset));
    } else {
        if (const AssetList* bucket = Bucket(vorn::rt::TypeOf<T>()->Name()))
            for (const auto& value : *bucket) out.push_back(vorn::RefCast<T>(value));
    }
    return out;
}

template <class T>
vorn::Ref<T> ResManager::Load(std::string_view n) const {
    for (auto& item : LoadAll<T>())
        if (item && item->Name() == n) return item;
    return {};
}

template <class T>
vorn::Ref<T> ResManager::CreateEntity(std::optional<std::string> n, vorn::engine::Transform* parent) const {
    const std::string name = n ? *n : vorn::rt::TypeOf<T>()->Name();
    vorn::Ref<T> original = Load<T>(name);
    if (!original) return {};
    return Copy(*original->GetSceneObject(), name, parent)->template GetComponent<T>();
}

}  // namespace VornGame::Core
