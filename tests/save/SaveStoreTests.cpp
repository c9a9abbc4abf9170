// The save store on a real SQLite file: round trips, type checking, unreadable rows, damaged files, a killed
// writer and a second process holding the lock.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/DateTime.h"
#include "platform/rt/Module.h"
#include "platform/save/SaveStore.h"
#include "tests/common/EngineFixture.h"
#include "tests/save/SaveRecords.h"

extern char** environ;

namespace SaveTests {

enum class Mode { Off, On, Auto };
VORN_ENUM(Mode, Off, On, Auto)

class Settings : public vorn::RefCounted {
    VORN_CLASS(Settings, vorn::RefCounted)
    bool isMusicOn = true;
    float musicVolume = 1.0f;
    int level = 0;
    std::string name = "player";
    Mode mode = Mode::Auto;
    vorn::DateTime lastSeen;
    std::vector<int> scores;
};

// Shares two field names with Settings.
class Other : public vorn::RefCounted {
    VORN_CLASS(Other, vorn::RefCounted)
    int level = -1;
    std::string name;
    double untouched = 0.5;
};

// Counts its constructions: the store must never make one because a row names it.
class Named : public vorn::RefCounted {
    VORN_CLASS(Named, vorn::RefCounted)
    Named() { ++made; }
    int level = 0;
    static inline int made = 0;
};

class Peeker : public vorn::engine::Behaviour {
    VORN_CLASS(Peeker, vorn::engine::Behaviour)
public:
    std::function<void()> onPass;

protected:
    void OnApplicationPause(bool paused) override {
        if (paused) onPass();
    }
    void OnApplicationQuit() override { onPass(); }
};

class Unregistered : public vorn::RefCounted {
public:
    int x = 0;
};

}  // namespace SaveTests

VORN_MODULE("Tests.Save");
VORN_TYPE(SaveTests::LoopRecord)
    .Field("iteration", &SaveTests::LoopRecord::iteration)
    .Field("slot", &SaveTests::LoopRecord::slot)
    .Field("payload", &SaveTests::LoopRecord::payload)
    .Field("check", &SaveTests::LoopRecord::check);
VORN_TYPE(SaveTests::Settings)
    .Field("isMusicOn", &SaveTests::Settings::isMusicOn)
    .Field("musicVolume", &SaveTests::Settings::musicVolume)
    .Field("level", &SaveTests::Settings::level)
    .Field("name", &SaveTests::Settings::name)
    .Field("mode", &SaveTests::Settings::mode)
    .Field("lastSeen", &SaveTests::Settings::lastSeen)
    .Field("scores", &SaveTests::Settings::scores);
VORN_TYPE(SaveTests::Other)
    .Field("level", &SaveTests::Other::level)
    .Field("name", &SaveTests::Other::name)
    .Field("untouched", &SaveTests::Other::untouched);
VORN_TYPE(SaveTests::Named).Field("level", &SaveTests::Named::level);
VORN_TYPE(SaveTests::PauseSaver);
VORN_TYPE(SaveTests::Peeker);

namespace SaveTests {
namespace {

using vorn::save::LoadSettings;
using vorn::save::SaveStore;
using vorn::save::StoreLimits;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Writes a row directly, as another program (or a damaged disk) might have.
void PutRow(const fs::path& db, const std::string& key, const std::string& type, const std::string& value) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "INSERT OR REPLACE INTO entries VALUES(?1, ?2, ?3)", -1, &s, nullptr), SQLITE_OK);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, type.data(), static_cast<int>(type.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(h);
}

std::string Pragma(const fs::path& db, const char* pragma) {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string answer = "no answer";
    sqlite3_exec(
        h, pragma,
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        },
        &answer, nullptr);
    sqlite3_close(h);
    return answer;
}

// A store file made by another connection in the given journal mode, one Settings row per key with level = its
// place in `keys`, names of `payload` bytes.
void MakeFile(const fs::path& db, const std::vector<std::string>& keys, const char* journal, std::size_t payload = 8) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    const std::string setup = std::string("PRAGMA journal_mode=") + journal +
                              ";CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                              "value BLOB NOT NULL);";
    ASSERT_EQ(sqlite3_exec(h, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    for (std::size_t i = 0; i < keys.size(); ++i)
        PutRow(db, keys[i], "SaveTests.Settings",
               R"({"level": )" + std::to_string(i) + R"(, "name": ")" + std::string(payload, 'n') + R"("})");
}

// A child process with pipes to its standard input and output.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        close(toChild_);
        close(fromChild_);
    }
    // The next line, or none at end of output or after 20 s.
    std::optional<std::string> ReadLine() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fromChild_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(fromChild_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void Send(char c) { EXPECT_EQ(write(toChild_, &c, 1), 1); }
    void Kill() { kill(pid_, SIGKILL); }
    // Exit status as waitpid reports it.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string buffer_;
};

class SaveStoreTest : public vorn::test::EngineFixture {
protected:
    fs::path DbPath() const { return dataDir / SaveStore::kDefaultFileName; }
    int Errors() const { return static_cast<int>(Logs(vorn::engine::LogType::Error).size()); }
};

TEST_F(SaveStoreTest, RecordsRoundTripThroughTheFileInTheDataPath) {
    SaveStore& store = SaveStore::Default();
    EXPECT_EQ(fs::path(store.Path()), DbPath());
    EXPECT_FALSE(store.KeyExists("Settings"));

    auto s = vorn::MakeRef<Settings>();
    s->isMusicOn = false;
    s->musicVolume = 0.25f;
    s->level = 42;
    s->name = "Zoë";
    s->mode = Mode::On;
    s->lastSeen = vorn::DateTime(2024, 5, 6, 7, 8, 9, vorn::DateTimeKind::Utc);
    s->scores = {3, 1, 2};
    store.Save("Settings", *s);
    s->level = 43;
    store.Save("Settings", *s);  // overwrite
    store.Save("x'); DROP TABLE entries; --", *s);

    // A new connection sees exactly the saved values: the rows are on disk.
    SaveStore again(DbPath().string());
    ASSERT_TRUE(again.KeyExists("Settings"));
    auto back = again.Load<Settings>("Settings");
    EXPECT_FALSE(back->isMusicOn);
    EXPECT_EQ(back->musicVolume, 0.25f);
    EXPECT_EQ(back->level, 43);
    EXPECT_EQ(back->name, "Zoë");
    EXPECT_EQ(back->mode, Mode::On);
    EXPECT_EQ(back->lastSeen, s->lastSeen);
    EXPECT_EQ(back->lastSeen.Kind(), vorn::DateTimeKind::Utc);
    EXPECT_EQ(back->scores, s->scores);
    EXPECT_EQ(again.Keys(), (std::vector<std::string>{"Settings", "x'); DROP TABLE entries; --"}));
    EXPECT_EQ(again.ReadRaw("Settings")->type, "SaveTests.Settings");

    again.DeleteKey("Settings");
    again.DeleteKey("Settings");  // absent: nothing
    EXPECT_FALSE(store.KeyExists("Settings"));
    EXPECT_THROW(store.Load<Settings>("Settings"), vorn::KeyNotFoundException);

    // Once closed, the store is one file: the log has been folded back into it.
    store.Close();
    again.Close();
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(dataDir)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{SaveStore::kDefaultFileName});

    EXPECT_THROW(store.KeyExists(""), vorn::ArgumentException);
    EXPECT_THROW(store.Save("u", *vorn::MakeRef<Unregistered>()), vorn::ArgumentException);
}

TEST_F(SaveStoreTest, TypeCheckingOffFillsFieldsByNameAndCreatesOnlyTheRequestedType) {
    SaveStore& store = SaveStore::Default();
    auto s = vorn::MakeRef<Settings>();
    s->level = 9;
    s->name = "nine";
    store.Save("k", *s);

    EXPECT_THROW(store.Load<Other>("k"), vorn::InvalidCastException);
    auto other = store.Load<Other>("k", LoadSettings{false});
    EXPECT_EQ(other->level, 9);
    EXPECT_EQ(other->name, "nine");
    EXPECT_EQ(other->untouched, 0.5);  // absent from the row: default kept

    // A row naming another registered type: with checking off only the requested type is made.
    PutRow(DbPath(), "named", "SaveTests.Named", R"({"level": 5, "$type": "SaveTests.Named"})");
    const int before = Named::made;
    auto fromNamed = store.Load<Other>("named", LoadSettings{false});
    EXPECT_EQ(fromNamed->level, 5);
    EXPECT_EQ(Named::made, before);
    auto viaType = store.Load("named", vorn::rt::TypeOf<Settings>(), LoadSettings{false});
    EXPECT_EQ(viaType->GetType(), vorn::rt::TypeOf<Settings>());
    EXPECT_EQ(Named::made, before);
}

TEST_F(SaveStoreTest, UnreadableRowsAreLoggedErrorsAndKeepTheirBytes) {
    SaveStore store(DbPath().string(), StoreLimits{.maxValueBytes = 4096, .maxDepth = 8});
    store.KeyExists("init");  // creates the table
    struct Case {
        const char* key;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", R"({"level": 4, "name": "ab)"},
        {"not json", "hello"},
        {"wrong type", R"({"level": "four"})"},
        {"fraction in int", R"({"level": 1e300})"},
        {"enum member", R"({"mode": "Sideways"})"},
        {"bad date", R"({"lastSeen": "yesterday"})"},
        {"array", "[1, 2, 3]"},
        {"too deep", R"({"scores": [[[[[[[[[[1]]]]]]]]]]})"},
        {"too large", R"({"name": ")" + std::string(5000, 'x') + R"("})"},
        {"not utf-8", std::string(R"({"name": ")") + "\xff\xfe" + R"("})"},
        {"nul inside", std::string("{\"level\": 1}\0garbage", 20)},
    };
    for (const Case& c : cases) {
        PutRow(DbPath(), c.key, "SaveTests.Settings", c.bytes);
        const int errors = Errors();
        EXPECT_THROW(store.Load<Settings>(c.key), vorn::FormatException) << c.key;
        EXPECT_EQ(Errors(), errors + 1) << c.key;
        const auto raw = store.ReadRaw(c.key);
        ASSERT_TRUE(raw) << c.key;
        EXPECT_EQ(raw->value, c.bytes) << c.key;
        // The bytes can be kept under another key before anything is saved over them.
        ASSERT_TRUE(store.CopyKey(c.key, std::string(c.key) + ".bak"));
        EXPECT_EQ(store.ReadRaw(std::string(c.key) + ".bak")->value, c.bytes) << c.key;
    }
    EXPECT_FALSE(store.CopyKey("absent", "absent.bak"));
    EXPECT_FALSE(store.KeyExists("absent.bak"));
}

TEST_F(SaveStoreTest, ValuesOverTheLimitsAreRefusedBeforeAnythingIsWritten) {
    SaveStore store(DbPath().string(), StoreLimits{.maxValueBytes = 1024, .maxDepth = 8, .maxKeyBytes = 16});
    auto s = vorn::MakeRef<Settings>();
    s->level = 1;
    store.Save("k", *s);
    const auto before = store.ReadRaw("k");

    s->name = std::string(2000, 'x');
    EXPECT_THROW(store.Save("k", *s), vorn::ArgumentException);
    s->name = "\xc3\x28";  // not UTF-8: could not be read back
    EXPECT_THROW(store.Save("k", *s), vorn::ArgumentException);
    EXPECT_THROW(store.Save(std::string(17, 'k'), *s), vorn::ArgumentException);
    EXPECT_EQ(store.ReadRaw("k")->value, before->value);
    EXPECT_EQ(store.Keys(), std::vector<std::string>{"k"});
}

TEST_F(SaveStoreTest, DamagedFilesAreLoggedErrorsAndLeftAsTheyAre) {
    // Not a database at all.
    WriteFile(DbPath(), std::string(8192, 'Z') + "this is not a database");
    const std::string garbage = ReadFile(DbPath());
    {
        SaveStore store(DbPath().string());
        EXPECT_THROW(store.KeyExists("k"), vorn::IOException);
        EXPECT_THROW(store.Save("k", *vorn::MakeRef<Settings>()), vorn::IOException);
        EXPECT_GE(Errors(), 2);
    }
    EXPECT_TRUE(ReadFile(DbPath()) == garbage);

    // Real stores with their pages overwritten past the first one: one the store wrote (write-ahead log) and
    // one in rollback-journal mode, whose header a switch of journal mode would change.
    for (const bool rollbackJournal : {false, true}) {
        fs::remove(DbPath());
        std::vector<std::string> keys;
        for (int i = 0; i < 40; ++i) keys.push_back("key" + std::to_string(i));
        if (rollbackJournal) {
            MakeFile(DbPath(), keys, "DELETE", 3000);
        } else {
            SaveStore store(DbPath().string());
            auto s = vorn::MakeRef<Settings>();
            s->name = std::string(3000, 'n');
            for (const auto& key : keys) store.Save(key, *s);
        }
        std::string bytes = ReadFile(DbPath());
        ASSERT_GT(bytes.size(), 40000u);
        ASSERT_EQ(bytes[18], rollbackJournal ? 1 : 2);  // file format: rollback journal or log
        for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 131);
        WriteFile(DbPath(), bytes);
        {
            SaveStore store(DbPath().string());
            const int errors = Errors();
            EXPECT_THROW(store.Load<Settings>("key0"), vorn::IOException);
            EXPECT_THROW(store.KeyExists("key1"), vorn::IOException);
            EXPECT_THROW(store.Save("key2", *vorn::MakeRef<Settings>()), vorn::IOException);
            EXPECT_EQ(Errors(), errors + 3);
        }
        EXPECT_TRUE(ReadFile(DbPath()) == bytes) << (rollbackJournal ? "rollback journal" : "log");
    }
}

// The quick check compares no index with its table: a key index that lost a row passes it, and a lookup through
// that index answers "no such key" for a row that is in the file.
TEST_F(SaveStoreTest, KeyIndexThatLostARowNeverHidesTheRecord) {
    // Two files alike but for one row; the second gets the first one's index page.
    const fs::path without = dataDir / "without.db";
    MakeFile(without, {"AudioDB", "Player", "Shop"}, "WAL");
    MakeFile(DbPath(), {"AudioDB", "Player", "Quests", "Shop"}, "WAL");
    const std::string indexPage = Pragma(without, "SELECT rootpage FROM sqlite_master WHERE type = 'index'");
    ASSERT_EQ(indexPage, Pragma(DbPath(), "SELECT rootpage FROM sqlite_master WHERE type = 'index'"));
    const std::string donor = ReadFile(without);
    std::string bytes = ReadFile(DbPath());
    ASSERT_EQ(donor.size(), bytes.size());
    const std::size_t page = 4096, at = (std::stoul(indexPage) - 1) * page;
    bytes.replace(at, page, donor, at, page);
    WriteFile(DbPath(), bytes);
    ASSERT_EQ(Pragma(DbPath(), "PRAGMA quick_check"), "ok");
    ASSERT_NE(Pragma(DbPath(), "PRAGMA integrity_check"), "ok");

    // Found, or the file is refused as damaged and left as it is: never "absent" and never a second row.
    SaveStore store(DbPath().string());
    bool refused = false;
    try {
        EXPECT_TRUE(store.KeyExists("Quests"));
        EXPECT_EQ(store.Load<Settings>("Quests")->level, 2);
        store.Save("Quests", *vorn::MakeRef<Settings>());
        EXPECT_EQ(store.Load<Settings>("Quests")->level, 0);
        EXPECT_EQ(store.Keys().size(), 4u);
    } catch (const vorn::IOException&) {
        refused = true;
        EXPECT_THROW(store.Save("Quests", *vorn::MakeRef<Settings>()), vorn::IOException);
    }
    store.Close();
    if (refused) {
        EXPECT_TRUE(ReadFile(DbPath()) == bytes);
    } else {
        EXPECT_EQ(Pragma(DbPath(), "SELECT count(*) FROM entries WHERE key = 'Quests'"), "1");
    }
}

// Checked before its journal mode is switched; a good file is switched and works.
TEST_F(SaveStoreTest, GoodFileInRollbackJournalModeKeepsWorking) {
    MakeFile(DbPath(), {"a", "b"}, "DELETE");
    SaveStore store(DbPath().string());
    EXPECT_EQ(store.Load<Settings>("b")->level, 1);
    auto s = vorn::MakeRef<Settings>();
    s->level = 7;
    store.Save("b", *s);
    store.Save("c", *s);
    store.DeleteKey("a");
    ASSERT_TRUE(store.CopyKey("c", "d"));
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"b", "c", "d"}));
    store.Close();
    EXPECT_EQ(ReadFile(DbPath())[18], 2);  // now in the log's file format
    SaveStore again(DbPath().string());
    EXPECT_EQ(again.Load<Settings>("b")->level, 7);
    EXPECT_EQ(again.Load<Settings>("d")->level, 7);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(SaveStoreTest, KilledWriterLeavesEveryKeyOldOrNewNeverTorn) {
    constexpr int kSlots = 8;
    constexpr std::size_t kPayload = 64 * 1024;
    std::mt19937 rng(12345);
    // "loop" saves slot after slot, each on its own; "pass" saves every slot in one engine pause. A save takes
    // about 0.1 ms here (a sync of the log), a pause about 1 ms; a random wait of up to 1.5 ms after the last
    // reported line places the kill at a different point each round, mostly inside a save or a pause.
    for (const std::string mode : {"loop", "pass"}) {
        for (int rounds = 0; rounds < 8; ++rounds) {
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(DbPath().string() + suffix);
            Child worker({SAVE_WORKER_PATH, mode, DbPath().string(), std::to_string(kSlots), std::to_string(kPayload)});
            const int lines = 3 + static_cast<int>(rng() % 20);
            int lastIteration = 0, lastSlot = -1;
            for (int n = 0; n < lines; ++n) {
                auto line = worker.ReadLine();
                ASSERT_TRUE(line) << "the worker stopped";
                ASSERT_GE(std::sscanf(line->c_str(), "%d %d", &lastIteration, &lastSlot), 1);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1500));
            worker.Kill();
            const int status = worker.Wait();
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            ASSERT_TRUE(fs::exists(DbPath().string() + "-wal")) << "killed before its first save";

            SaveStore store(DbPath().string());
            std::vector<int> iterations;
            for (int s = 0; s < kSlots; ++s) {
                const std::string key = "slot" + std::to_string(s);
                if (!store.KeyExists(key)) {
                    iterations.push_back(0);  // not saved yet
                    continue;
                }
                auto r = store.Load<LoopRecord>(key);
                ASSERT_TRUE(r->Check(kPayload)) << key << " is torn in round " << rounds << " of " << mode;
                EXPECT_EQ(r->slot, s);
                iterations.push_back(r->iteration);
            }
            const int newest = iterations.front();
            if (mode == "pass") {
                // Every reported pause is there, and a pause is there whole or not at all.
                EXPECT_GE(newest, lastIteration) << "round " << rounds;
                for (int s = 1; s < kSlots; ++s)
                    EXPECT_EQ(iterations[static_cast<std::size_t>(s)], newest) << "slot " << s << " round " << rounds;
                continue;
            }
            // Every reported save is there, and the slots hold one iteration up to some slot, the one before after.
            EXPECT_GE(iterations[static_cast<std::size_t>(lastSlot)], lastIteration) << "round " << rounds;
            for (int s = 1; s < kSlots; ++s) {
                const int it = iterations[static_cast<std::size_t>(s)];
                EXPECT_TRUE(it == newest || it == newest - 1) << "slot " << s << " round " << rounds;
                EXPECT_LE(it, iterations[static_cast<std::size_t>(s - 1)]) << "slot " << s << " round " << rounds;
            }
        }
    }
    EXPECT_EQ(Errors(), 0);
}

// Behaviours that save their records on pause, and one made after them that looks at the file meanwhile.
class PassTest : public SaveStoreTest {
protected:
    static constexpr int kSlots = 10;

    void MakeSavers(SaveStore& store, std::size_t payload) {
        for (int s = 0; s < kSlots; ++s) {
            auto saver = vorn::MakeRef<vorn::engine::SceneObject>("saver")->AddComponent<PauseSaver>();
            saver->store = &store;
            saver->key = "slot" + std::to_string(s);
            savers.push_back(saver);
        }
        SetIteration(1, payload);
    }
    void SetIteration(int i, std::size_t payload) {
        for (int s = 0; s < kSlots; ++s) savers[static_cast<std::size_t>(s)]->record->Make(i, s, payload);
    }
    // The iteration of every slot as another connection reads it (0: absent).
    std::vector<int> OnDisk() {
        SaveStore other(DbPath().string());
        std::vector<int> out;
        for (int s = 0; s < kSlots; ++s) {
            const std::string key = "slot" + std::to_string(s);
            out.push_back(other.KeyExists(key) ? other.Load<LoopRecord>(key)->iteration : 0);
        }
        return out;
    }
    static std::vector<int> All(int iteration) { return std::vector<int>(kSlots, iteration); }

    std::vector<vorn::Ref<PauseSaver>> savers;
};

TEST_F(PassTest, PauseAndQuitCommitEverythingOnceWhenThePassEnds) {
    SaveStore store(DbPath().string());
    MakeSavers(store, 100);
    // Made last, so its pause runs after every save of the pass.
    auto peek = vorn::MakeRef<vorn::engine::SceneObject>("peek")->AddComponent<Peeker>();
    std::vector<std::vector<int>> seen;
    std::vector<int> ownView;
    peek->onPass = [&] {
        seen.push_back(OnDisk());
        ownView.push_back(store.Load<LoopRecord>("slot9")->iteration);
    };

    vorn::engine::Engine::Pause(true);
    EXPECT_EQ(seen.back(), All(0));  // nothing committed while the pass runs
    EXPECT_EQ(ownView.back(), 1);    // but the store reads its own saves
    EXPECT_EQ(OnDisk(), All(1));     // everything on disk once it returns

    SetIteration(2, 100);
    vorn::engine::Engine::Pause(true);
    EXPECT_EQ(seen.back(), All(1));
    EXPECT_EQ(OnDisk(), All(2));

    // Outside a pass a save commits at once.
    savers[0]->record->Make(5, 0, 100);
    store.Save("slot0", *savers[0]->record);
    std::vector<int> beforeQuit = All(2);
    beforeQuit[0] = 5;
    EXPECT_EQ(OnDisk(), beforeQuit);

    SetIteration(3, 100);
    vorn::engine::Engine::Quit();
    EXPECT_EQ(seen.back(), beforeQuit);
    EXPECT_EQ(OnDisk(), All(3));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PassTest, FailedCommitIsReportedAndKeepsEveryOldValue) {
    constexpr std::size_t kPayload = 16 * 1024;
    {
        SaveStore first(DbPath().string());
        auto r = vorn::MakeRef<LoopRecord>();
        for (int s = 0; s < kSlots; ++s) {
            r->Make(1, s, kPayload);
            first.Save("slot" + std::to_string(s), *r);
        }
    }
    SaveStore store(DbPath().string());
    ASSERT_TRUE(store.KeyExists("slot0"));  // the log and its index file are there
    MakeSavers(store, kPayload);
    SetIteration(2, kPayload);

    // The pass's pages reach the log only when it commits: let no file grow past 64 KiB meanwhile.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int errors = Errors();
    vorn::engine::Engine::Pause(true);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    // Reported as a failed save is: an error, and the exception through the engine's guard.
    EXPECT_EQ(Errors(), errors + 1);
    EXPECT_TRUE(Logged(vorn::engine::LogType::Error, "commit failed")) << Logs(vorn::engine::LogType::Error).back();
    EXPECT_EQ(Logs(vorn::engine::LogType::Exception).size(), 1u);
    EXPECT_EQ(OnDisk(), All(1));
    EXPECT_EQ(store.Load<LoopRecord>("slot9")->iteration, 1);

    // The store goes on working.
    ClearLogs();
    vorn::engine::Engine::Pause(true);
    EXPECT_EQ(OnDisk(), All(2));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(SaveStoreTest, SecondProcessWaitsForTheLockInsteadOfFailing) {
    SaveStore store(DbPath().string());
    store.KeyExists("init");
    Child holder({SAVE_WORKER_PATH, "hold", DbPath().string(), "300"});
    ASSERT_EQ(holder.ReadLine(), "locked");
    auto s = vorn::MakeRef<Settings>();
    s->level = 11;
    const auto start = std::chrono::steady_clock::now();
    holder.Send('g');
    store.Save("mine", *s);  // blocks until the holder commits
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(holder.ReadLine(), "done");
    const int status = holder.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_EQ(store.Load<Settings>("mine")->level, 11);
    EXPECT_TRUE(store.KeyExists("held"));
    EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace SaveTests
