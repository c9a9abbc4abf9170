// A second process for the save-store tests.
//   save_worker loop <db> <slots> <payload bytes>   saves slot after slot forever, "<iteration> <slot>" after each
//   save_worker pass <db> <slots> <payload bytes>   one behaviour a slot saves it on each engine pause; pause
//                                                  after pause, "<iteration>" after each
//   save_worker hold <db> <ms>                     takes the write lock, says "locked", waits for a byte on
//                                                  stdin, keeps the lock <ms> longer, writes key "held", commits

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Module.h"
#include "platform/save/SaveStore.h"
#include "tests/save/SaveRecords.h"

VORN_MODULE("Tests.SaveWorker");
VORN_TYPE(SaveTests::LoopRecord)
    .Field("iteration", &SaveTests::LoopRecord::iteration)
    .Field("slot", &SaveTests::LoopRecord::slot)
    .Field("payload", &SaveTests::LoopRecord::payload)
    .Field("check", &SaveTests::LoopRecord::check);
VORN_TYPE(SaveTests::PauseSaver);

namespace {

void Say(const std::string& line) {
    const std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(3);
}

int Loop(const char* db, int slots, std::size_t size) {
    vorn::save::SaveStore store(db);
    auto record = vorn::MakeRef<SaveTests::LoopRecord>();
    for (int i = 1;; ++i)
        for (int s = 0; s < slots; ++s) {
            record->Make(i, s, size);
            store.Save("slot" + std::to_string(s), *record);
            Say(std::to_string(i) + " " + std::to_string(s));
        }
}

int Pass(const char* db, int slots, std::size_t size) {
    const std::string dir = std::string(db) + ".app";
    std::filesystem::create_directories(dir);
    vorn::engine::Engine::Start({dir, dir});
    vorn::save::SaveStore store(db);
    std::vector<vorn::Ref<SaveTests::PauseSaver>> savers;
    for (int s = 0; s < slots; ++s) {
        auto saver = vorn::MakeRef<vorn::engine::SceneObject>("slot")->AddComponent<SaveTests::PauseSaver>();
        saver->store = &store;
        saver->key = "slot" + std::to_string(s);
        savers.push_back(saver);
    }
    for (int i = 1;; ++i) {
        for (int s = 0; s < slots; ++s) savers[static_cast<std::size_t>(s)]->record->Make(i, s, size);
        vorn::engine::Engine::Pause(true);
        Say(std::to_string(i));
    }
}

int Hold(const char* path, int ms) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) return 2;
    const char* begin =
        "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value BLOB NOT NULL);"
        "BEGIN EXCLUSIVE;"
        "INSERT OR REPLACE INTO entries VALUES('held', 'SaveTests.LoopRecord', '{\"iteration\":7}');";
    if (sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    Say("locked");
    char c;
    if (read(STDIN_FILENO, &c, 1) != 1) return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));  // hold the lock while the other side saves
    if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    sqlite3_close(db);
    Say("done");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "loop" && argc == 5) return Loop(argv[2], std::atoi(argv[3]), std::strtoull(argv[4], nullptr, 10));
    if (mode == "pass" && argc == 5) return Pass(argv[2], std::atoi(argv[3]), std::strtoull(argv[4], nullptr, 10));
    if (mode == "hold" && argc == 4) return Hold(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: save_worker loop|pass <db> <slots> <bytes> | hold <db> <ms>\n");
    return 1;
}
