#include "services/DataSingleton.h"

#include <chrono>

#include "platform/rt/Console.h"
#include "platform/save/SaveStore.h"

namespace VornGame::Core::detail {
namespace {

// Copies the unreadable row under a key of its own (unless a backup already holds those bytes); clears
// `pending` once the bytes are safe.
void BackUp(vorn::save::SaveStore& store, const std::string& key, bool& pending) {
    try {
        const std::optional<vorn::save::StoredEntry> row = store.ReadRaw(key);
        if (!row) {
            pending = false;
            return;
        }
        const std::string prefix = key + ".backup.";
        for (const std::string& existing : store.Keys()) {
            if (!existing.starts_with(prefix)) continue;
            const std::optional<vorn::save::StoredEntry> kept = store.ReadRaw(existing);
            if (kept && kept->value == row->value) {
                vorn::engine::Console::Error(key + ": the saved record cannot be read; its bytes are kept under '" +
                                             existing + "' and a default record is used.");
                pending = false;
                return;
            }
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        std::string backup = prefix + std::to_string(ms);
        for (int n = 2; store.KeyExists(backup); ++n) backup = prefix + std::to_string(ms) + "-" + std::to_string(n);
        if (store.CopyKey(key, backup))
            vorn::engine::Console::Error(key + ": the saved record cannot be read; its bytes are kept under '" +
                                         backup + "' and a default record is used.");
        pending = false;
    } catch (const vorn::IOException&) {
        pending = true;
        vorn::engine::Console::Error(key + ": the saved record cannot be read or copied; nothing is written under '" +
                                     key + "' until it can be.");
    }
}

void BackUpBeforeWriting(vorn::save::SaveStore& store, const std::string& key, bool& pending) {
    if (!pending) return;
    BackUp(store, key, pending);
    if (pending)
        throw vorn::IOException(key + ": the unreadable saved record could not be kept, so it is not written over");
}

}  // namespace

vorn::Ref<vorn::RefCounted> DataStore::Load(const std::string& key, const vorn::rt::Type* type, bool& pendingBackup) {
    vorn::save::SaveStore& store = vorn::save::SaveStore::Default();
    try {
        if (!store.KeyExists(key)) return {};
        vorn::save::LoadSettings settings;
        settings.typeChecking = false;
        return store.Load(key, type, settings);
    } catch (const vorn::KeyNotFoundException&) {
        return {};  // deleted meanwhile
    } catch (const vorn::FormatException&) {
        // The store has logged what is wrong with the value.
        BackUp(store, key, pendingBackup);
    } catch (const vorn::IOException&) {
        pendingBackup = true;
        vorn::engine::Console::Error(key +
                                     ": the save store cannot be read; a default record is used and nothing is "
                                     "written under '" +
                                     key + "' until its row has been kept.");
    }
    return {};
}

void DataStore::Save(const std::string& key, const vorn::RefCounted& record, bool& pendingBackup) {
    vorn::save::SaveStore& store = vorn::save::SaveStore::Default();
    BackUpBeforeWriting(store, key, pendingBackup);
    store.Save(key, record);
}

void DataStore::Delete(const std::string& key, bool& pendingBackup) {
    vorn::save::SaveStore& store = vorn::save::SaveStore::Default();
    BackUpBeforeWriting(store, key, pendingBackup);
    store.DeleteKey(key);
}

}  // namespace VornGame::Core::detail
