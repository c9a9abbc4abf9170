#pragma once
// A settings asset singleton: the settings asset named after T from the settings table, or a new T with
// default values when the table's entry of that name is another class. Taken again whenever the recorded one
// has become none (unloaded). With no entry of that name, the table's "not find <T>.asset" reaches the caller
// on every access and nothing is recorded.

#include "platform/engine/SettingsAsset.h"
#include "services/SettingLoader.h"
#include "services/SingletonBase.h"
#include "services/SingletonRef.h"

namespace VornGame::Core {

namespace detail {
// The slow path of the settings-asset singletons (AssetSingleton, DataDefault): the settings asset named
// after T, or a new T when the table's entry of that name is another class, recorded in `slot`.
template <class T>
SingletonRef<T> TakeSettingsAsset(SingletonSlot<T>& slot) {
    vorn::Ref<T> found = SettingLoader::LoadSettingData<T>();
    if (!found.Get()) found = vorn::MakeRef<T>();
    slot.Set(found);
    return SingletonRef<T>(slot.Get());
}
}  // namespace detail

template <class T>
class AssetSingleton : public vorn::engine::SettingsAsset {
    VORN_CLASS(AssetSingleton, vorn::engine::SettingsAsset)
public:
    // While the record is live: one load and one test.
    static SingletonRef<T> Instance() {
        if (inst.Get()) [[likely]]
            return SingletonRef<T>(inst.Get());
        return detail::TakeSettingsAsset(inst);
    }

protected:
    AssetSingleton() { (void)detail::DescribedBase<AssetSingleton>::described; }

    // The record goes with the recorded asset (unloaded, say), so the next access takes it again.
    void DestroyNow() final {
        vorn::Ref<AssetSingleton> self(this);
        if (inst.Get() == this) inst.Clear();
        vorn::engine::SettingsAsset::DestroyNow();
    }

private:
    static SingletonSlot<T> inst;
};

template <class T>
SingletonSlot<T> AssetSingleton<T>::inst;

}  // namespace VornGame::Core
