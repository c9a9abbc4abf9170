// Faults a player meets, through the real player (`vorngame` as a child process) patching the demo content
// from version 1 to 2 against the fault server on a free loopback port.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/assets/Hashing.h"
#include "tests/common/FaultServer.h"
#include "tests/common/PlayerSupport.h"

namespace {

namespace fs = std::filesystem;
using vorn::test::PlayerRun;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vorn-player-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        vorn::test::SetWritable(path_, true);
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

class PlayerTest : public ::testing::Test {
protected:
    static constexpr const char* CodesGlob = "/cdn/**/codes_*.bundle";

    void SetUp() override {
        app = vorn::test::PlayerApp::Make(work.Path(), {VORN_SOURCE_DIR, VORN_CODE_DIR});
        vorn::test::FaultServer::Options options;
        options.root = app.ServerRoot();
        server = std::make_unique<vorn::test::FaultServer>(options);
        server->Start();
        app.PointAt(server->BaseUrl());
    }
    void TearDown() override { server->Stop(); }

    PlayerRun Run(const std::string& name, std::vector<std::string> args, PlayerRun::Options options = {}) {
        return PlayerRun::Start(VORN_PLAYER_PATH, app.AppDir(), data, args, work.Path() / (name + ".log"), options);
    }
    static std::vector<std::string> Patching() {
        return {"--auto-ok", "--press-start", "--require-start", "--frames", "1800"};
    }
    fs::path Bundles() const { return data / "Sandbox" / "DefaultPackage" / "Bundles"; }

    // Every cached bundle holds the bytes its name says, of a build the test made; Temp/ is empty.
    void ExpectCacheValid() {
        std::error_code ec;
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(Bundles(), ec)) {
            const std::string stem = entry.path().stem();
            EXPECT_EQ(vorn::assets::Sha256FileHex(entry.path()), stem) << entry.path();
            EXPECT_TRUE(app.IsKnownHash(stem)) << entry.path();
            ++count;
        }
        EXPECT_GT(count, 0u);
        EXPECT_TRUE(fs::is_empty(data / "Sandbox" / "DefaultPackage" / "Temp", ec)) << "leftovers in Temp/";
    }

    fs::path CachedCodes() const {
        for (const auto& entry : fs::directory_iterator(Bundles()))
            for (const std::string& file : app.DeliveredFiles())
                if (file.rfind("codes_", 0) == 0 && entry.path().stem().string().rfind(file.substr(6, 8), 0) == 0)
                    return entry.path();
        return {};
    }

    TempFolder work;
    fs::path data = work.Path() / "data";
    vorn::test::PlayerApp app;
    std::unique_ptr<vorn::test::FaultServer> server;
};

// The second player on the same data folder waits, saying why, until the first lets it go; neither breaks
// the other's downloads.
TEST_F(PlayerTest, TwoPlayersOnOneDataFolderTakeTurns) {
    vorn::test::Fault slow;
    slow.path = CodesGlob;
    slow.times = 1;
    slow.stallSeconds = 1.5;
    slow.stallAfterBytes = 1000;
    server->AddFault(slow);
    PlayerRun first = Run("first", Patching());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server->CountRequests(CodesGlob) == 0 && std::chrono::steady_clock::now() < deadline && !first.HasEnded())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server->CountRequests(CodesGlob), 1u) << first.Log();
    PlayerRun second = Run("second", Patching());

    EXPECT_EQ(first.Wait(60), 0) << first.Log();
    EXPECT_EQ(second.Wait(60), 0) << second.Log();
    EXPECT_NE(second.Log().find("is in use by another process; waiting until it is free"), std::string::npos)
        << second.Log();
    for (const PlayerRun* run : {&first, &second}) {
        EXPECT_NE(run->Log().find("VornGame.Hotfix started"), std::string::npos) << run->Log();
        EXPECT_EQ(run->Log().find("does not match its manifest entry"), std::string::npos) << run->Log();
    }
    EXPECT_EQ(server->CountRequests(CodesGlob), 1u) << "the second found everything in place";
    ExpectCacheValid();
}

// A cached bundle of the right size with other bytes: the load refuses it, fetches it again and the start
// goes on.
TEST_F(PlayerTest, DamagedCacheFileIsFetchedAgainAndTheStartGoesOn) {
    ASSERT_EQ(Run("first", Patching()).Wait(60), 0);
    const fs::path codes = CachedCodes();
    ASSERT_FALSE(codes.empty());
    const auto size = fs::file_size(codes);
    {
        std::ofstream out(codes, std::ios::binary | std::ios::trunc);
        out << std::string(size, 'x');
    }
    server->ClearLog();
    PlayerRun again = Run("again", Patching());
    EXPECT_EQ(again.Wait(60), 0) << again.Log();
    EXPECT_NE(again.Log().find("does not match its manifest entry (size or SHA-256); fetching it again"),
              std::string::npos)
        << again.Log();
    EXPECT_NE(again.Log().find("VornGame.Hotfix started"), std::string::npos);
    EXPECT_EQ(server->CountRequests(CodesGlob), 1u);
    ExpectCacheValid();
}

// A complete, current cache in a folder the player may not write: it starts without writing anything.
TEST_F(PlayerTest, ReadOnlyUpToDateFolderStartsWithoutWriting) {
    ASSERT_EQ(Run("first", Patching()).Wait(60), 0);
    const auto before = vorn::test::SnapshotFiles(data);
    vorn::test::SetWritable(data, false);
    PlayerRun again = Run("again", Patching(), {.withoutOverrideRights = true});
    const int code = again.Wait(60);
    vorn::test::SetWritable(data, true);
    EXPECT_EQ(code, 0) << again.Log();
    EXPECT_NE(again.Log().find("没有可更新的资源!"), std::string::npos) << again.Log();
    EXPECT_EQ(vorn::test::SnapshotFiles(data), before) << "nothing was written";
}

// An empty folder the player may not write: the start initialises from the built-in files, the window
// opens, and the first write that fails shows its box with the log naming the folder and the reason.
TEST_F(PlayerTest, ReadOnlyEmptyFolderOpensTheWindowAndFailsAtTheFirstWrite) {
    fs::create_directories(data);
    vorn::test::SetWritable(data, false);
    PlayerRun run = Run("run", {"--require-start", "--frames", "240"}, {.withoutOverrideRights = true});
    const int code = run.Wait(60);
    vorn::test::SetWritable(data, true);
    EXPECT_EQ(code, 3) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("+-- patch window"), std::string::npos) << log;
    EXPECT_NE(log.find("资源列表更新失败, 请检查网络状态。"), std::string::npos) << log;
    EXPECT_NE(log.find((data / "Sandbox" / "DefaultPackage").string()), std::string::npos) << log;
    EXPECT_NE(log.find("Permission denied"), std::string::npos) << log;
    EXPECT_EQ(log.find("资源包初始化失败!"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_empty(data)) << "nothing was written";
}

}  // namespace
