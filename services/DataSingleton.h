#pragma once
// A data singleton owns one record D, kept in the save store under the short name of D: loaded when the
// component wakes (and read again by Instance, which records the instance), written when the application is
// paused or quits. Its object hangs under DataRoot, so it survives scene changes; after it is destroyed the
// next Instance() makes a new one that loads the record again.
//
// A stored value that cannot be read is never lost: the error is logged, the row's bytes are copied under a
// backup key ("<DataName>.backup.<UTC milliseconds>") and the singleton carries a default record. When even
// the copy fails (the store cannot be read at all), nothing is written or deleted under the key until a copy
// succeeds.
//
//   class AudioManager : public DataSingleton<AudioManager, AudioDB> {
//       VORN_CLASS(AudioManager, DataSingleton<AudioManager, AudioDB>)
//   };

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"
#include "services/DataBase.h"
#include "services/DataRoot.h"
#include "services/SingletonBase.h"
#include "services/SingletonRef.h"

namespace VornGame::Core {

namespace detail {
// The store operations of the data singletons (they use the default store, type checking off).
class DataStore {
public:
    // The stored record under `key` as a new `type`, or none when there is none. When the value cannot be read
    // it is backed up (or, when that fails too, `pendingBackup` is set), the error is logged, and none is
    // returned.
    static vorn::Ref<vorn::RefCounted> Load(const std::string& key, const vorn::rt::Type* type, bool& pendingBackup);
    // Backs the row up first when `pendingBackup` (throwing when that still fails), then saves or deletes.
    static void Save(const std::string& key, const vorn::RefCounted& record, bool& pendingBackup);
    static void Delete(const std::string& key, bool& pendingBackup);
};
}  // namespace detail

template <class T, class D>
class DataSingleton : public vorn::engine::Behaviour {
    VORN_CLASS(DataSingleton, vorn::engine::Behaviour)
public:
    // The recorded instance; made (and its record read twice) when it is none.
    static SingletonRef<T> Instance();
    // The store key: the short name of D.
    static const std::string& DataName() { return vorn::rt::TypeOf<D>()->Name(); }

    // When set, the next pause or quit deletes the saved record instead of saving it (for good).
    bool isClear = false;
    vorn::Ref<D> data;

    // Not called by the base.
    virtual void Init() {}
    // The stored record, or Default() when there is none or it cannot be read.
    virtual vorn::Ref<D> Load();
    virtual void Save();
    virtual void Clear();
    // data = Default(); nothing is written.
    void ResetData() { data = Default(); }
    // Sets isClear; nothing else changes now.
    void ClearData() { isClear = true; }

protected:
    DataSingleton() { (void)detail::DescribedBase<DataSingleton>::described; }

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual vorn::Ref<D> Default() { return vorn::MakeRef<D>(); }
    virtual bool IsAutoSave() { return true; }

    void Awake() final;
    void Start() final { OnStart(); }
    void OnApplicationPause(bool paused) final {
        if (paused) AutoSave();
    }
    void OnApplicationQuit() final { AutoSave(); }

private:
    void AutoSave() {
        if (!IsAutoSave()) return;
        if (isClear)
            Clear();
        else
            Save();
    }

    static SingletonSlot<T> inst;
    // The row under DataName could not be read and is not backed up yet.
    bool pendingBackup_ = false;
};

template <class T, class D>
SingletonSlot<T> DataSingleton<T, D>::inst;

template <class T, class D>
SingletonRef<T> DataSingleton<T, D>::Instance() {
    if (inst.Live()) [[likely]]
        return SingletonRef<T>(inst.Get());
    vorn::Ref<T> made = detail::AddToNewObject<T>();
    inst.Set(made);
    // The store is read twice on creation: this read replaces the one of the wake.
    made->data = made->Load();
    return SingletonRef<T>(inst.Get());
}

template <class T, class D>
void DataSingleton<T, D>::Awake() {
    if (!data) data = Load();
    DataRoot::Instance()->AddData(GetSceneObject().Get());
    OnAwake();
}

template <class T, class D>
vorn::Ref<D> DataSingleton<T, D>::Load() {
    vorn::Ref<vorn::RefCounted> stored = detail::DataStore::Load(DataName(), vorn::rt::TypeOf<D>(), pendingBackup_);
    if (stored.Get()) return vorn::StaticRefCast<D>(stored);
    return Default();
}

template <class T, class D>
void DataSingleton<T, D>::Save() {
    if (!data) throw vorn::NullReferenceException(DataName() + ": there is no record to save");
    detail::DataStore::Save(DataName(), *data, pendingBackup_);
}

template <class T, class D>
void DataSingleton<T, D>::Clear() {
    detail::DataStore::Delete(DataName(), pendingBackup_);
}

}  // namespace VornGame::Core
