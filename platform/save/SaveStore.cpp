#include "platform/save/SaveStore.h"

#include <algorithm>
#include <filesystem>
#include <typeinfo>
#include <utility>

#include <sqlite3.h>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Console.h"

namespace vorn::save {
namespace {

template <class E>
[[noreturn]] void Fail(const std::string& message) {
    engine::Console::Error(message);
    throw E(message);
}

int Depth(const nlohmann::json& j) {
    if (!j.is_structured()) return 0;
    int deepest = 0;
    for (const auto& child : j) deepest = std::max(deepest, Depth(child));
    return deepest + 1;
}

std::unique_ptr<SaveStore>& DefaultStore() {
    static std::unique_ptr<SaveStore> store;
    return store;
}

const engine::ResetHook resetStore([] { DefaultStore().reset(); });

int batchDepth = 0;
// The stores with a transaction of the current batch, in the order of their first write.
std::vector<SaveStore*>& BatchStores() {
    static std::vector<SaveStore*> stores;
    return stores;
}

// Every record saved during a pause or quit pass commits with the others, once, when the pass ends.
const engine::PassHook batchPasses([] { SaveStore::BeginBatch(); }, [] { SaveStore::EndBatch(); });

}  // namespace

// One prepared statement, reset after every use so that it holds no lock.
class Statement {
public:
    Statement(sqlite3* db, const char* sql, const std::string& path) : db_(db), path_(path) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            Fail<IOException>("save store " + path + ": " + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds text or bytes that outlive the step.
    Statement& Bind(int index, std::string_view bytes, bool blob = false) {
        const int rc = blob ? sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_STATIC)
                            : sqlite3_bind_text64(stmt_, index, bytes.data(), bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (rc != SQLITE_OK) Fail<IOException>("save store " + path_ + ": " + sqlite3_errmsg(db_));
        return *this;
    }
    // True for a row, false when done; anything else throws.
    bool Step(const char* what) {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        const std::string message = "save store " + path_ + ": " + what + " failed: " + sqlite3_errmsg(db_);
        Reset();
        Fail<IOException>(message);
    }
    std::string Column(int i) const {
        const void* p = sqlite3_column_blob(stmt_, i);
        const int n = sqlite3_column_bytes(stmt_, i);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    const std::string& path_;
};

// Resets the statement however the scope ends.
struct ResetGuard {
    Statement& s;
    ~ResetGuard() { s.Reset(); }
};

struct SaveStore::Db {
    sqlite3* handle = nullptr;
    bool inBatch = false;    // listed in BatchStores()
    int batchWrites = 0;     // writes of the batch in the open transaction
    std::string lostWrites;  // why the batch's earlier writes were taken back, when they were
    std::unique_ptr<Statement> exists, select, upsert, remove, copy, keys;
    ~Db() {
        exists.reset();
        select.reset();
        upsert.reset();
        remove.reset();
        copy.reset();
        keys.reset();
        sqlite3_close_v2(handle);
    }
};

SaveStore& SaveStore::Default() {
    const std::string& dir = engine::Application::PersistentDataPath();
    if (dir.empty()) throw InvalidOperationException("the save store needs a persistent data path");
    const std::string path = (std::filesystem::path(dir) / kDefaultFileName).string();
    auto& store = DefaultStore();
    if (!store || store->Path() != path) store = std::make_unique<SaveStore>(path);
    return *store;
}

SaveStore::SaveStore(std::string path, StoreLimits limits) : path_(std::move(path)), limits_(limits) {}
SaveStore::~SaveStore() {
    try {
        Close();
    } catch (const IOException&) {
        // logged
    }
}

void SaveStore::Close() {
    if (db_ && db_->inBatch) {
        std::erase(BatchStores(), this);
        try {
            CommitBatch();
        } catch (...) {
            db_.reset();
            throw;
        }
    }
    db_.reset();
}

void SaveStore::BeginBatch() noexcept { ++batchDepth; }

void SaveStore::EndBatch() {
    if (batchDepth == 0 || --batchDepth > 0) return;
    std::vector<SaveStore*> stores = std::move(BatchStores());
    BatchStores().clear();
    std::optional<IOException> failed;
    for (SaveStore* store : stores) {
        try {
            store->CommitBatch();
        } catch (const IOException& e) {
            if (!failed) failed = e;
        }
    }
    if (failed) throw *failed;
}

void SaveStore::JoinBatch(Db& db) {
    if (batchDepth == 0 || !sqlite3_get_autocommit(db.handle)) return;
    char* error = nullptr;
    if (sqlite3_exec(db.handle, "BEGIN IMMEDIATE", nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = "save store " + path_ + ": cannot begin the batch's transaction: " +
                                    (error ? error : sqlite3_errmsg(db.handle));
        sqlite3_free(error);
        Fail<IOException>(message);
    }
    db.batchWrites = 0;
    if (!db.inBatch) {
        db.inBatch = true;
        BatchStores().push_back(this);
    }
}

void SaveStore::Write(Statement& s, const char* what) {
    Db& db = *db_;
    JoinBatch(db);
    try {
        s.Step(what);
    } catch (const IOException& e) {
        // Some failures (a full disk, an I/O error) roll back the whole transaction, not just this statement.
        if (db.inBatch && db.batchWrites > 0 && sqlite3_get_autocommit(db.handle) && db.lostWrites.empty())
            db.lostWrites = "save store " + path_ + ": " + std::to_string(db.batchWrites) +
                            " earlier writes of the batch were taken back by a failed " + what + ": " + e.Message();
        if (sqlite3_get_autocommit(db.handle)) db.batchWrites = 0;
        throw;
    }
    if (db.inBatch) ++db.batchWrites;
}

void SaveStore::CommitBatch() {
    Db& db = *db_;
    db.inBatch = false;
    db.batchWrites = 0;
    const std::string lost = std::move(db.lostWrites);
    db.lostWrites.clear();
    if (!sqlite3_get_autocommit(db.handle)) {
        char* error = nullptr;
        if (sqlite3_exec(db.handle, "COMMIT", nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = "save store " + path_ + ": commit failed, the batch's writes are taken back: " +
                                        (error ? error : sqlite3_errmsg(db.handle));
            sqlite3_free(error);
            if (!sqlite3_get_autocommit(db.handle)) sqlite3_exec(db.handle, "ROLLBACK", nullptr, nullptr, nullptr);
            Fail<IOException>(message);
        }
    }
    if (!lost.empty()) Fail<IOException>(lost);
}

SaveStore::Db& SaveStore::Open() {
    if (db_) return *db_;
    std::error_code ec;
    const auto parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) Fail<IOException>("save store " + path_ + ": cannot create the folder: " + ec.message());
    auto db = std::make_unique<Db>();
    if (sqlite3_open_v2(path_.c_str(), &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string message =
            "save store " + path_ + ": cannot open: " + (db->handle ? sqlite3_errmsg(db->handle) : "out of memory");
        Fail<IOException>(message);
    }
    sqlite3_extended_result_codes(db->handle, 1);
    sqlite3_busy_timeout(db->handle, limits_.busyTimeoutMs);
    // A damaged file can answer "no such row" instead of an error: check it before trusting it, and before
    // anything below writes to it, so that a refused file is left byte for byte. The full check, not the quick
    // one: a key index that lost a row passes the quick check (it compares no index with its table), and a
    // lookup through that index hides a row that is in the file.
    std::string check = "no answer";
    char* error = nullptr;
    sqlite3_exec(
        db->handle, "PRAGMA integrity_check(1)",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        },
        &check, &error);
    if (error) check = error;
    sqlite3_free(error);
    error = nullptr;
    if (check != "ok") Fail<IOException>("save store " + path_ + " is damaged: " + check);
    // Write-ahead logging: a commit is one append and one sync of the log (FULL syncs it before the commit
    // returns), about six times cheaper than the rollback journal's four syncs, and readers never wait for a
    // writer. The log sits beside the file while the store is open and is folded back when the last
    // connection closes; after a crash the next open replays what was committed.
    // A rowid table with its key index, not a table that is its own index: that one rewrites a large value's
    // every page on each save (about 1-2 ms more per MiB), and the check above already finds an index that
    // disagrees with its table.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value BLOB NOT NULL);";
    if (sqlite3_exec(db->handle, setup, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message =
            "save store " + path_ + ": cannot use the file: " + (error ? error : sqlite3_errmsg(db->handle));
        sqlite3_free(error);
        Fail<IOException>(message);  // the file is left as it is
    }
    sqlite3* h = db->handle;
    db->exists = std::make_unique<Statement>(h, "SELECT 1 FROM entries WHERE key = ?1", path_);
    db->select = std::make_unique<Statement>(h, "SELECT type, value FROM entries WHERE key = ?1", path_);
    db->upsert =
        std::make_unique<Statement>(h,
                                    "INSERT INTO entries(key, type, value) VALUES(?1, ?2, ?3) "
                                    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                                    path_);
    db->remove = std::make_unique<Statement>(h, "DELETE FROM entries WHERE key = ?1", path_);
    db->copy = std::make_unique<Statement>(
        h,
        "INSERT INTO entries(key, type, value) SELECT ?2, type, value FROM entries WHERE key = ?1 "
        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
        path_);
    db->keys = std::make_unique<Statement>(h, "SELECT key FROM entries ORDER BY key", path_);
    db_ = std::move(db);
    return *db_;
}

void SaveStore::CheckKey(std::string_view key) const {
    if (key.empty()) throw ArgumentException("save store: the key is empty");
    if (key.size() > limits_.maxKeyBytes)
        throw ArgumentException("save store: the key is longer than " + std::to_string(limits_.maxKeyBytes) + " bytes");
}

bool SaveStore::KeyExists(std::string_view key) {
    CheckKey(key);
    Statement& s = *Open().exists;
    ResetGuard guard{s};
    return s.Bind(1, key).Step("key lookup");
}

void SaveStore::Save(std::string_view key, const RefCounted& value) {
    CheckKey(key);
    const rt::Type* type = value.GetType();
    if (!type->IsRegistered() || typeid(value) != type->TypeInfo())
        throw ArgumentException("save store: the record's type is not registered (" + type->FullName() + ")");
    nlohmann::json fields = nlohmann::json::object();
    for (const rt::FieldInfo* f : type->Fields())
        if (!fields.contains(f->name)) fields[f->name] = f->GetValue(value);
    const std::string where = "save store: value of '" + std::string(key) + "'";
    std::string text;
    try {
        text = fields.dump();
    } catch (const nlohmann::json::exception& e) {
        throw ArgumentException(where + " cannot be written: " + e.what());
    }
    if (text.size() > limits_.maxValueBytes)
        throw ArgumentException(where + " is " + std::to_string(text.size()) + " bytes, more than the limit of " +
                                std::to_string(limits_.maxValueBytes));
    if (Depth(fields) > limits_.maxDepth)
        throw ArgumentException(where + " is nested deeper than " + std::to_string(limits_.maxDepth));
    Statement& s = *Open().upsert;
    ResetGuard guard{s};
    Write(s.Bind(1, key).Bind(2, type->FullName()).Bind(3, text, true), "save");
}

Ref<RefCounted> SaveStore::Load(std::string_view key, const rt::Type* type, const LoadSettings& settings) {
    if (type == nullptr) throw ArgumentNullException("type");
    Ref<RefCounted> out = type->Create();
    Fill(key, *out, type, settings);
    return out;
}

void SaveStore::Fill(std::string_view key, RefCounted& target, const rt::Type* type, const LoadSettings& settings) {
    std::optional<StoredEntry> row = ReadRaw(key);
    if (!row) throw KeyNotFoundException("save store has no key '" + std::string(key) + "'");
    const std::string where = "save store: value of '" + std::string(key) + "'";
    if (settings.typeChecking && row->type != type->FullName())
        Fail<InvalidCastException>(where + " is a " + row->type + ", not a " + type->FullName());
    nlohmann::json j;
    try {
        j = vorn::ParseBoundedJson(row->value, where, limits_.maxValueBytes, limits_.maxDepth);
    } catch (const FormatException& e) {
        Fail<FormatException>(e.Message());
    }
    if (!j.is_object()) Fail<FormatException>(where + " is not a JSON object");
    for (const rt::FieldInfo* f : type->Fields()) {
        auto it = j.find(f->name);
        if (it == j.end()) continue;
        try {
            f->SetValue(target, *it);
        } catch (const std::exception& e) {
            Fail<FormatException>(where + ": field '" + f->name + "': " + e.what());
        }
    }
}

void SaveStore::DeleteKey(std::string_view key) {
    CheckKey(key);
    Statement& s = *Open().remove;
    ResetGuard guard{s};
    Write(s.Bind(1, key), "delete");
}

std::optional<StoredEntry> SaveStore::ReadRaw(std::string_view key) {
    CheckKey(key);
    Statement& s = *Open().select;
    ResetGuard guard{s};
    if (!s.Bind(1, key).Step("load")) return std::nullopt;
    return StoredEntry{s.Column(0), s.Column(1)};
}

bool SaveStore::CopyKey(std::string_view from, std::string_view to) {
    CheckKey(from);
    CheckKey(to);
    Db& db = Open();
    Statement& s = *db.copy;
    ResetGuard guard{s};
    Write(s.Bind(1, from).Bind(2, to), "copy");
    return sqlite3_changes(db.handle) > 0;
}

std::vector<std::string> SaveStore::Keys() {
    Statement& s = *Open().keys;
    ResetGuard guard{s};
    std::vector<std::string> out;
    while (s.Step("key list")) out.push_back(s.Column(0));
    return out;
}

}  // namespace vorn::save
