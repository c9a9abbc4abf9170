#pragma once
// A settings asset carrying a default record, taken from the settings table by the short name of T (or a new
// T when the table's entry of that name is another class). With no entry of that name, the table's
// "not find <T>.asset" reaches the caller and nothing is recorded.
//
//   Settings/AudioDefault.asset: {"type": "Game.AudioDefault", "fields": {"data": {"musicVolume": 0.5}}}

#include <string>

#include "platform/engine/SettingsAsset.h"
#include "services/AssetSingleton.h"
#include "services/SingletonBase.h"
#include "services/SingletonRef.h"

namespace VornGame::Core {

template <class T, class D>
class DataDefault : public vorn::engine::SettingsAsset {
    VORN_CLASS(DataDefault, vorn::engine::SettingsAsset)
public:
    static SingletonRef<T> Instance() {
        if (inst.Get()) [[likely]]
            return SingletonRef<T>(inst.Get());
        return detail::TakeSettingsAsset(inst);
    }

    // Not read at run time.
    std::string filePath;
    // The default record (a JSON object of D's fields in the asset).
    vorn::Ref<D> data;

protected:
    DataDefault() { (void)detail::DescribedBase<DataDefault>::described; }

    // The record goes with the recorded asset, so the next access takes it again.
    void DestroyNow() final {
        vorn::Ref<DataDefault> self(this);
        if (inst.Get() == this) inst.Clear();
        vorn::engine::SettingsAsset::DestroyNow();
    }

private:
    static SingletonSlot<T> inst;
};

template <class T, class D>
SingletonSlot<T> DataDefault<T, D>::inst;

}  // namespace VornGame::Core
