#pragma once
// The key-value save store: one SQLite file, one row per key, each value the JSON object of a record's
// registered public fields (rt::Type::Fields) beside the record's full type name. Every statement binds its
// values; each save is one transaction, on disk when Save returns, except inside a batch (below). Another
// process using the same file is waited for (up to the busy time-out) instead of failing.
//
// A batch (BeginBatch to EndBatch; the engine's pause and quit passes are one) gathers every save, delete and
// copy of every store into one transaction per store, committed and synced once when the batch ends: a pause
// whose behaviours save a hundred records costs about one sync, not a hundred. Reads inside the batch see its
// writes; other connections see none of them until it ends, and after a crash every key holds its value from
// before the batch or from its end.
//
// Loading creates only the type the caller asks for: with type checking off the stored type name is ignored
// and the fields are filled by name (unknown members skipped, missing ones left at their defaults). A value
// that cannot be read — bad JSON, a field of the wrong type, too large or too deep — is a logged error and an
// exception; the row is left as it was, so its bytes can still be copied away (CopyKey) or read (ReadRaw).
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace vorn::save {

class Statement;

struct LoadSettings {
    // On: the stored type name must be the requested type's full name (else InvalidCastException).
    bool typeChecking = true;
};

struct StoreLimits {
    std::size_t maxValueBytes = 16u << 20;  // JSON text of one value
    int maxDepth = 64;                      // nesting of one value
    std::size_t maxKeyBytes = 1024;
    int busyTimeoutMs = 10000;  // how long to wait for another process's lock
};

// A row as stored.
struct StoredEntry {
    std::string type;
    std::string value;  // the bytes, not necessarily valid JSON
};

class SaveStore {
public:
    static constexpr const char* kDefaultFileName = "SaveStore.db";

    // The store on <persistent data path>/SaveStore.db. Follows a change of the data path; Engine::Reset
    // closes it. InvalidOperationException when no data path is set.
    static SaveStore& Default();

    // Nothing is opened until the first operation; a failed open is tried again by the next one.
    explicit SaveStore(std::string path, StoreLimits limits = {});
    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    const std::string& Path() const { return path_; }
    const StoreLimits& Limits() const { return limits_; }

    // Database errors throw IOException after logging to the engine console; bad keys ArgumentException.
    bool KeyExists(std::string_view key);
    // Writes the value's registered fields under the key (its runtime type must be registered).
    // ArgumentException (nothing written) when the JSON exceeds the limits or holds text that is not UTF-8.
    void Save(std::string_view key, const RefCounted& value);
    // A new T filled from the row. KeyNotFoundException when absent; FormatException (logged) when the value
    // cannot be read into T; InvalidCastException when type checking is on and the stored type differs.
    template <class T>
    Ref<T> Load(std::string_view key, const LoadSettings& settings = {}) {
        Ref<T> out = MakeRef<T>();
        Fill(key, *out, rt::TypeOf<T>(), settings);
        return out;
    }
    // The same for a type known at run time (it must be creatable).
    Ref<RefCounted> Load(std::string_view key, const rt::Type* type, const LoadSettings& settings = {});
    // Removes the row; nothing when absent.
    void DeleteKey(std::string_view key);
    // The row as stored, or none.
    std::optional<StoredEntry> ReadRaw(std::string_view key);
    // Copies the row byte for byte under another key, in one transaction; false when `from` is absent.
    bool CopyKey(std::string_view from, std::string_view to);
    // Every key, in order.
    std::vector<std::string> Keys();
    // Closes the file (the next operation opens it again); inside a batch its writes are committed first.
    void Close();

    // Batches nest: only the outermost EndBatch commits. EndBatch tries every store written in the batch and
    // then throws IOException (logged) for the first whose commit failed; that store's writes of the batch are
    // rolled back, so each of its keys keeps its value from before the batch.
    static void BeginBatch() noexcept;
    static void EndBatch();

private:
    struct Db;
    // Inside a batch: opens this store's transaction of the batch before its first write.
    void JoinBatch(Db& db);
    // Runs a write; notes when a failure took back the batch's earlier writes with it.
    void Write(Statement& s, const char* what);
    // Commits this store's transaction of the batch (IOException, logged, when that fails) and leaves it.
    void CommitBatch();
    void Fill(std::string_view key, RefCounted& target, const rt::Type* type, const LoadSettings& settings);
    Db& Open();
    void CheckKey(std::string_view key) const;

    std::string path_;
    StoreLimits limits_;
    std::unique_ptr<Db> db_;
};

}  // namespace vorn::save
