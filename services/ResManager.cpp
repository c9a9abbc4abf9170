/*
 * Serves lookups by name from the index asset, which is loaded on demand, and puts template copies
 * into the scene. The lookup templates in the header read their lists through Bucket, and both
 * CreateEntity forms end in Copy, so the rename falls on the copy and the template keeps the name
 * it is found by.
 */
#include "services/ResManager.h"

#include "platform/engine/Resources.h"

namespace VornGame::Core {

VORN_TYPE(ResManager).Field("resFolders", &ResManager::resFolders).Field("resDic", &ResManager::resDic);

namespace {
SingletonSlot<ResManager> inst;
}

SingletonRef<ResManager> ResManager::Instance() {
    // A load that yields nothing records none, so the next call tries again.
    if (!inst.Live()) inst.Set(vorn::engine::Resources::Load<ResManager>("ResManager"));
    return SingletonRef<ResManager>(inst.Get());
}

const AssetList* ResManager::Bucket(std::string_view key) const {
    vorn::Ref<AssetKeyValue> entry = resDic[key];
    if (!entry) return nullptr;
    if (!entry->values)
        throw vorn::NullReferenceException("the bucket \"" + entry->key + "\" of the resource index has no list");
    // Points into the entry's own list; nothing is copied.
    return &*entry->values;
}

vorn::Ref<vorn::engine::SceneObject> ResManager::Copy(vorn::engine::SceneObject& original, const std::string& name,
                                                      vorn::engine::Transform* parent) const {
    vorn::Ref<vorn::engine::SceneObject> copy = vorn::engine::Object::Instantiate(&original, parent);
    copy->SetName(name);
    return copy;
}

vorn::Ref<vorn::engine::SceneObject> ResManager::CreateEntity(const std::string& n,
                                                              vorn::engine::Transform* parent) const {
    vorn::Ref<vorn::engine::SceneObject> original = Load<vorn::engine::SceneObject>(n);
    if (!original) return {};
    return Copy(*original, n, parent);
}

}  // namespace VornGame::Core
