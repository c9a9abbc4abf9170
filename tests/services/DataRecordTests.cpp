// Persisted data records on the real save store (a SQLite file in the test's data folder), through the
// stepping engine; one test reads a record back in a new process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sqlite3.h>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/rt/Exception.h"
#include "platform/save/SaveStore.h"
#include "services/DataBaseGUIReceiver.h"
#include "services/DataDefault.h"
#include "services/DataSingleton.h"
#include "tests/services/ServicesTestSupport.h"

// Exercises data singletons, their records, a label bound to one record field and a settings
// default, against the real engine and the default save store. A test usually reaches its manager
// through Instance(), which creates it and loads the record on first use. It then changes the
// record in memory, and Engine::Pause(true) is the step that carries the change to the store.
// Store contents are checked with separate loads or raw reads, so memory and disk are never
// confused. The journal and SaveStore::Default() are shared by the whole process, so the fixture
// empties the journal before each engine start. The last test and DataRecordChild form a pair that
// runs across two processes.
extern char** environ;

namespace VornServicesTests {

using namespace VornGame::Core;
using vorn::Ref;
using vorn::engine::Engine;
using vorn::engine::LogType;
using vorn::engine::Object;
using vorn::engine::SceneObject;
using vorn::save::SaveStore;

// Gives Inventory a nested reference, so tests can tell a loaded nested object from a shared one.
// Its default of 4 slots matters: the settings test expects 2 and the new process expects 9, so
// neither can pass on defaults.
class Bag : public vorn::RefCounted {
    VORN_CLASS(Bag, vorn::RefCounted)
public:
    int slots = 4;
};

// The initial values serve as a marker: a test that finds 10 coins has a default record, while 42,
// 43 or 7 can only come from the store or from a change in memory. Changing them means changing
// the expectations below.
class Inventory : public DataBase {
    VORN_CLASS(Inventory, DataBase)
public:
    int coins = 10;
    std::string owner = "hero";
    Ref<Bag> bag = vorn::MakeRef<Bag>();
};

class InventoryManager : public DataSingleton<InventoryManager, Inventory> {
    VORN_CLASS(InventoryManager, DataSingleton<InventoryManager, Inventory>)
public:
    // Non-owning, and used only for its address. It is compared with the record held later and
    // never dereferenced, since the record seen in OnAwake is replaced afterwards.
    Inventory* seenInAwake = nullptr;

protected:
    void OnAwake() override {
        seenInAwake = data.Get();
        data->coins = -1;  // dropped with the first record
        Note("InventoryManager:OnAwake");
    }
    // Together with the OnAwake note this shows how many managers were made: one pair of entries
    // means one instance.
    void OnStart() override { Note("InventoryManager:OnStart"); }
};

class Notes : public DataBase {
    VORN_CLASS(Notes, DataBase)
public:
    int n = 0;
};

class NotesManager : public DataSingleton<NotesManager, Notes> {
    VORN_CLASS(NotesManager, DataSingleton<NotesManager, Notes>)
protected:
    // Turning this off is what keeps pause, ClearData and quit from touching the stored "Notes"
    // entry.
    bool IsAutoSave() override { return false; }
};

class CoinsLabel : public DataBaseGUIReceiver<Inventory> {
    VORN_CLASS(CoinsLabel, DataBaseGUIReceiver<Inventory>)
public:
    // The record handed to the base class through GetData. Tests set it, along with dataFieldName,
    // before the object becomes active, because waking and enabling already use both.
    Ref<Inventory> shown;
    int refreshes = 0;
    int lastCoins = 0;
    using DataBaseGUIReceiver::GetValue;

protected:
    Ref<Inventory> GetData() override { return shown; }
    // Counts each refresh and takes the value through GetValue, so a test can check both that a
    // change arrived and which number it brought.
    void OnValueChanged() override {
        ++refreshes;
        lastCoins = GetValue<int>();
    }
};

class InventoryDefault : public DataDefault<InventoryDefault, Inventory> {
    VORN_CLASS(InventoryDefault, DataDefault<InventoryDefault, Inventory>)
};

VORN_TYPE(Bag).Field("slots", &Bag::slots);
// These strings are the names used in stored JSON, in asset files and in a receiver's
// dataFieldName, and they must match exactly: "coins" is found, "Coins" is not.
VORN_TYPE(Inventory).Field("coins", &Inventory::coins).Field("owner", &Inventory::owner).Field("bag", &Inventory::bag);
VORN_TYPE(InventoryManager);
VORN_TYPE(Notes).Field("n", &Notes::n);
VORN_TYPE(NotesManager);
VORN_TYPE(CoinsLabel).Field("dataFieldName", &CoinsLabel::dataFieldName);
VORN_TYPE(InventoryDefault).Field("filePath", &InventoryDefault::filePath).Field("data", &InventoryDefault::data);

namespace {

class DataRecordTest : public vorn::test::EngineFixture {
protected:
    // The journal outlives a single test, so it is emptied before the base starts the engine.
    // Clearing it afterwards would also drop notes made during the start.
    void SetUp() override {
        Journal().clear();
        EngineFixture::SetUp();
    }
    // Two empty scenes are enough to test that a manager survives a scene change.
    void PrepareApp() override {
        WriteAppFile("app.json", R"({"scenes": ["First", "Second"]})");
        WriteAppFile("Scenes/First.scene.json", R"({"objects": []})");
        WriteAppFile("Scenes/Second.scene.json", R"({"objects": []})");
    }
    static SaveStore& Store() { return SaveStore::Default(); }
    // Puts an entry under the key the manager reads. Only coins differs from the defaults, so
    // owner and bag are stored with their initial values.
    void SaveInventory(int coins) {
        auto record = vorn::MakeRef<Inventory>();
        record->coins = coins;
        Store().Save("Inventory", *record);
    }
    // Loads a separate record from the store, so the result shows what was written and not what
    // the manager holds in memory.
    int StoredCoins() {
        vorn::save::LoadSettings settings;
        settings.typeChecking = false;
        return Store().Load<Inventory>("Inventory", settings)->coins;
    }
    // Writes a row as it stands, bypassing the store's checks.
    void WriteRawRow(const std::string& key, const std::string& value) {
        // The store lets go of its file first, because the row is written through a second, direct
        // SQLite connection.
        Store().Close();
        sqlite3* db = nullptr;
        // A fatal assertion returns from the enclosing function, so gtest allows it only in
        // functions returning void.
        ASSERT_EQ(sqlite3_open((dataDir / SaveStore::kDefaultFileName).c_str(), &db), SQLITE_OK);
        // The table may not exist yet, as a test can plant its row before anything has been saved.
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                     "value BLOB NOT NULL);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        // The key is the primary key, so an existing row is replaced instead of failing the
        // insert. The type is always Inventory's, which leaves the value as the only unreadable
        // part.
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries VALUES(?, 'VornServicesTests.Inventory', ?)", -1, &stmt,
                           nullptr);
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // The value is bound with its explicit length, so any bytes go in unchanged.
        // SQLITE_TRANSIENT makes SQLite take its own copy of them.
        sqlite3_bind_blob(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        // The statement has to be finalized before the close, since sqlite3_close refuses to close
        // a connection that still has open statements.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // The end of a backup key is not known in advance, so keys are matched by their prefix.
    std::vector<std::string> BackupKeys() {
        std::vector<std::string> out;
        for (const auto& key : Store().Keys())
            if (key.starts_with("Inventory.backup.")) out.push_back(key);
        return out;
    }
};

TEST_F(DataRecordTest, FirstAccessWithoutAnEntryGivesADefaultRecordUnderDataRoot) {
    vorn::engine::SceneManager::LoadScene("First");
    Ref<InventoryManager> manager = InventoryManager::Instance();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->data->coins, 10) << "a new default record";
    EXPECT_EQ(manager->GetSceneObject()->Name(), "InventoryManager");
    ASSERT_TRUE(DataRoot::Instance() != nullptr);
    EXPECT_EQ(manager->GetTransform()->Parent(), DataRoot::Instance()->GetTransform());
    EXPECT_FALSE(Store().KeyExists("Inventory")) << "nothing written on creation";

    vorn::engine::SceneManager::LoadScene("Second");
    Step();
    EXPECT_EQ(InventoryManager::Instance(), manager) << "kept across the scene change";
    // One OnAwake and one OnStart after both loads: the scene change neither made a second manager
    // nor woke the first again.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"InventoryManager:OnAwake", "InventoryManager:OnStart"}));
}

// With 42 stored, OnAwake sets the first record to -1, yet the manager ends with 42 in a different
// object. Only a second read after OnAwake gives that result; keeping the first record would leave
// -1.
TEST_F(DataRecordTest, FirstAccessWithAnEntryReadsTheStoreTwice) {
    SaveInventory(42);
    Ref<InventoryManager> manager = InventoryManager::Instance();
    EXPECT_EQ(manager->data->coins, 42) << "OnAwake's change went with the first record";
    EXPECT_NE(manager->data.Get(), manager->seenInAwake);

    // Destroyed: the next access makes a new one and reads the store again.
    manager->data->coins = 43;
    // The immediate form matters, because the next line asks for the instance within the same
    // frame. The local reference still holds the old manager, but Instance() no longer returns it.
    Object::DestroyImmediate(manager->GetSceneObject());
    EXPECT_EQ(InventoryManager::Instance()->data->coins, 42) << "unsaved changes went with it";
}

TEST_F(DataRecordTest, PauseSavesResumeDoesNotAndClearDataDeletesForGood) {
    Ref<InventoryManager> manager = InventoryManager::Instance();
    manager->data->coins = 7;
    Engine::Pause(false);
    EXPECT_FALSE(Store().KeyExists("Inventory")) << "resume writes nothing";
    Engine::Pause(true);
    EXPECT_EQ(StoredCoins(), 7);

    // ClearData only marks the record for deletion, and the next pause carries it out. The change
    // to 8 shows that later edits do not bring saving back.
    manager->ClearData();
    manager->data->coins = 8;
    EXPECT_TRUE(Store().KeyExists("Inventory")) << "nothing happens at once";
    Engine::Pause(true);
    EXPECT_FALSE(Store().KeyExists("Inventory"));
    Engine::Quit();
    EXPECT_FALSE(Store().KeyExists("Inventory")) << "isClear holds for the rest of its life";
}

// The stored 42 survives ResetData, which changes only the record in memory. The following pause
// writes that default record, so 10 replaces 42.
TEST_F(DataRecordTest, ResetDataThenPauseSavesTheDefaultRecord) {
    SaveInventory(42);
    InventoryManager::Instance()->ResetData();
    EXPECT_EQ(StoredCoins(), 42) << "nothing written by ResetData";
    Engine::Pause(true);
    EXPECT_EQ(StoredCoins(), 10);
}

// The entry holds 5 and memory holds 6. Reading 5 at the end proves that neither pause wrote the 6
// and that ClearData deleted nothing, not even on quit.
TEST_F(DataRecordTest, WithoutAutoSaveNothingIsWrittenOrDeleted) {
    auto notes = vorn::MakeRef<Notes>();
    notes->n = 5;
    Store().Save("Notes", *notes);
    Ref<NotesManager> manager = NotesManager::Instance();
    EXPECT_EQ(manager->data->n, 5);
    manager->data->n = 6;
    Engine::Pause(true);
    manager->ClearData();
    Engine::Pause(true);
    Engine::Quit();
    EXPECT_EQ(Store().Load<Notes>("Notes")->n, 5);
}

class UnreadableRecordTest : public DataRecordTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableRecordTest, IsKeptUnderABackupKeyAndADefaultRecordIsUsed) {
    const std::string bad = GetParam();
    WriteRawRow("Inventory", bad);
    Ref<InventoryManager> manager = InventoryManager::Instance();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->data) << "a default record, not none";
    EXPECT_EQ(manager->data->coins, 10);
    // Only the start of the backup key is matched, for the same reason as in BackupKeys().
    EXPECT_TRUE(Logged(LogType::Error, "its bytes are kept under 'Inventory.backup."));
    const auto backups = BackupKeys();
    ASSERT_EQ(backups.size(), 1u) << "one copy, though the store was read twice";
    EXPECT_EQ(Store().ReadRaw(backups[0])->value, bad);

    manager->data->coins = 11;
    Engine::Pause(true);
    EXPECT_EQ(StoredCoins(), 11);
    EXPECT_EQ(Store().ReadRaw(backups[0])->value, bad) << "the backup outlives the save";
}

// One broken JSON text, one value of the wrong type, one array where an object is expected and one
// mismatch inside the nested bag, so failures at each of these depths must lead to a backup.
INSTANTIATE_TEST_SUITE_P(Values, UnreadableRecordTest,
                         ::testing::Values("{\"coins\": ", "{\"coins\": \"many\"}", "[1, 2]",
                                           "{\"bag\": {\"slots\": [true]}}"));

TEST_F(DataRecordTest, AStoreThatCannotBeReadIsNeverWrittenOver) {
    // A SQLite file starts with a fixed header, which a run of one repeated byte cannot contain,
    // so opening it as a database fails.
    const std::string garbage(4096, '\x5a');
    {
        std::ofstream out(dataDir / SaveStore::kDefaultFileName, std::ios::binary);
        out << garbage;
    }
    Ref<InventoryManager> manager = InventoryManager::Instance();
    ASSERT_TRUE(manager && manager->data);
    EXPECT_EQ(manager->data->coins, 10);
    Engine::Pause(true);  // the save is refused (logged by the engine)
    EXPECT_TRUE(Logged(LogType::Exception, "could not be kept, so it is not written over"));
    std::ifstream in(dataDir / SaveStore::kDefaultFileName, std::ios::binary);
    // The whole file is compared, so even a partial write by the refused save would show.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

TEST_F(DataRecordTest, ReceiverRefreshesOnEnableAndOnChangesOfItsOwnRecord) {
    Ref<Inventory> mine = InventoryManager::Instance()->data;
    auto other = vorn::MakeRef<Inventory>();
    auto object = vorn::MakeRef<SceneObject>("Label");
    // The object is inactive while the component is added, so the label does not wake before its
    // field name and record are set.
    object->SetActive(false);
    Ref<CoinsLabel> label = object->AddComponent<CoinsLabel>();
    label->dataFieldName = "coins";
    label->shown = mine;
    object->SetActive(true);
    EXPECT_EQ(label->refreshes, 1) << "once when enabled";
    EXPECT_EQ(label->lastCoins, 10);

    mine->coins = 11;
    mine->DataChanged();
    EXPECT_EQ(label->refreshes, 2);
    EXPECT_EQ(label->lastCoins, 11);
    other->DataChanged();
    EXPECT_EQ(label->refreshes, 2) << "another record of the same class";
    label->autoChange = false;
    mine->DataChanged();
    EXPECT_EQ(label->refreshes, 2);
    label->autoChange = true;
    label->SetEnabled(false);
    mine->DataChanged();
    EXPECT_EQ(label->refreshes, 2) << "no handler while disabled";

    // The field is an int, and GetValue converts only where the type and range allow it. A string
    // or a float is refused; 11 fits an int8, while 300 is beyond its maximum of 127 and throws.
    EXPECT_THROW(label->GetValue<std::string>(), vorn::InvalidCastException);
    EXPECT_THROW(label->GetValue<float>(), vorn::InvalidCastException);
    EXPECT_EQ(label->GetValue<std::int8_t>(), 11);
    mine->coins = 300;
    EXPECT_THROW(label->GetValue<std::int8_t>(), vorn::InvalidCastException);
}

TEST_F(DataRecordTest, ReceiverOfAFieldTheRecordLacksFailsOnWake) {
    auto object = vorn::MakeRef<SceneObject>("Label");
    object->SetActive(false);
    Ref<CoinsLabel> label = object->AddComponent<CoinsLabel>();
    label->dataFieldName = "Coins";  // names are exact
    label->shown = vorn::MakeRef<Inventory>();
    // The failure on waking is logged by the engine and does not reach this caller, so the test
    // looks for it in the log. Calling GetValue directly does throw.
    object->SetActive(true);
    EXPECT_TRUE(Logged(LogType::Exception, "has no public field 'Coins'"));
    EXPECT_THROW(label->GetValue(), vorn::InvalidOperationException) << "a clear error, not a null field";
}

// The copy is a new record with its own coins, but its bag is the same object as the original's.
// Changing slots through one record therefore shows in the other.
TEST_F(DataRecordTest, CloneCopiesMemberWiseAndSharesReferences) {
    auto record = vorn::MakeRef<Inventory>();
    record->coins = 3;
    Ref<Inventory> copy = vorn::RefCast<Inventory>(record->Clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), record.Get());
    EXPECT_EQ(copy->coins, 3);
    EXPECT_EQ(copy->bag.Get(), record->bag.Get()) << "the same nested object";
}

class DataDefaultTest : public PackageFixture {
protected:
    // The asset and its bundle are registered in the constructor because gtest runs it before
    // SetUp, so they are in place when the fixture starts its work.
    DataDefaultTest() {
        content["Settings/InventoryDefault.asset"] =
            R"({"type": "VornServicesTests.InventoryDefault", "fields": {"data": {"coins": 99, "bag": {"slots": 2}}}})";
        bundles.push_back({{"name", "settings"}, {"include", {"Settings/**"}}, {"builtin", true}});
    }
};

TEST_F(DataDefaultTest, TakesItsRecordFromTheSettingsTable) {
    // Unlike a DataSingleton, this class does not fall back to a default record: asking for it
    // before the settings are loaded is an error.
    EXPECT_THROW(InventoryDefault::Instance(), vorn::KeyNotFoundException) << "before the table is loaded";
    Await(SettingLoader::LoadAllAsync("Assets/Bundles/Settings/InventoryDefault.asset"));
    Ref<InventoryDefault> defaults = InventoryDefault::Instance();
    ASSERT_TRUE(defaults && defaults->data);
    // 99 and 2 differ from the class defaults of 10 and 4, so both values must come from the
    // asset, the nested one included.
    EXPECT_EQ(defaults->data->coins, 99);
    EXPECT_EQ(defaults->data->bag->slots, 2);
}

// A new process reading what this one saved on pause.
TEST_F(DataRecordTest, ARecordSavedOnPauseIsReadBackByANewProcess) {
    // All three values differ from their defaults, so a child process that found no entry could
    // not pass by accident.
    Ref<InventoryManager> manager = InventoryManager::Instance();
    manager->data->coins = 1234;
    manager->data->owner = "saved";
    manager->data->bag->slots = 9;
    Engine::Pause(true);
    // This process closes the file before the child opens it.
    Store().Close();

    ChildRun child = RunChildTest("DataRecordChild.ReadsTheRecordSavedByTheParent",
                                  {"VORN_CHILD_DATA_DIR=" + dataDir.string()}, dataDir.parent_path() / "child.txt");
    EXPECT_TRUE(child.passed) << child.output;
}

// A separate suite gives the child test a name that RunChildTest can select by itself.
class DataRecordChild : public DataRecordTest {};

TEST_F(DataRecordChild, ReadsTheRecordSavedByTheParent) {
    const char* dir = std::getenv("VORN_CHILD_DATA_DIR");
    // The parent sets the variable only for the child, so an ordinary run of the suite skips this
    // test.
    if (!dir) GTEST_SKIP() << "run by ARecordSavedOnPauseIsReadBackByANewProcess";
    // The fixture has already started an engine on its own data folder. It is reset and started
    // again on the parent's folder, and this must happen before the first Instance(), which reads
    // the record.
    Engine::Reset();
    Engine::Start({appDir.string(), dir});
    Ref<InventoryManager> manager = InventoryManager::Instance();
    EXPECT_EQ(manager->data->coins, 1234);
    EXPECT_EQ(manager->data->owner, "saved");
    EXPECT_EQ(manager->data->bag->slots, 9);
}

}  // namespace
}  // namespace VornServicesTests
