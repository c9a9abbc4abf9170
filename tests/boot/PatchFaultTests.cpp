// The reliability table: each fault through the real patch flow. The failure message the flow names
// arrives exactly once, nothing invalid reaches the cache or any other folder, the retry of the window's
// box runs the step again and succeeds once the fault is gone, and verified files are not fetched again.

#include <nlohmann/json.hpp>

#include "platform/rt/SafeText.h"

#include "tests/boot/PatchTestSupport.h"

namespace VornBootTests {
namespace {

using namespace vorn::assets;
using P = PatchEventDefine;
using vorn::test::Fault;

class PatchFaults;

struct FaultRow {
    const char* name;
    std::function<void(PatchFaults&)> inject;
    std::function<void(PatchFaults&)> heal;  // null: the fault is used up by itself
    const char* failure;                     // the one failure message; null: the run succeeds without one
    int timeoutSeconds = 60;
    const char* faultedBundle = nullptr;  // the bundle the fault hits
    std::size_t faultedRequests = 0;      // its fetches over the whole road
};

class PatchRoad : public PatchFixture {
public:
    static constexpr const char* VersionGlob = "/cdn/**/DefaultPackage.version";

    std::string BundleGlob(const std::string& bundle) const {
        return "/cdn/**/" + v2.manifest.FindBundle(bundle)->file;
    }
    fs::path DeliveryFile(const std::string& name) const { return Delivery() / name; }
    std::string ManifestText() const { return v2.manifestText; }
    // The version 2 manifest with one edit, properly signed: only its content is wrong.
    void PublishEditedManifest(const std::function<void(nlohmann::ordered_json&)>& edit) {
        auto json = nlohmann::ordered_json::parse(v2.manifestText);
        edit(json);
        PublishManifestText("2", json.dump(1), keys.privateKey);
    }
    void RestoreManifest() { PublishManifestText("2", v2.manifestText, keys.privateKey); }
};

class PatchFaults : public PatchRoad, public ::testing::WithParamInterface<FaultRow> {};

Fault On(std::string path) {
    Fault f;
    f.path = std::move(path);
    return f;
}

const FaultRow kRows[] = {
    {"VersionAnswers500",
     [](PatchFaults& t) {
         Fault f = On(PatchFaults::VersionGlob);
         f.status = 500;
         t.server->AddFault(f);
     },
     [](PatchFaults& t) { t.server->ClearFaults(); }, "PackageVersionUpdateFailed"},
    {"VersionStalls",
     [](PatchFaults& t) {
         Fault f = On(PatchFaults::VersionGlob);
         f.stallSeconds = 30;
         t.server->AddFault(f);
     },
     [](PatchFaults& t) { t.server->ClearFaults(); }, "PackageVersionUpdateFailed", 1},
    {"VersionIsGarbage",
     [](PatchFaults& t) { WriteBytes(t.DeliveryFile("DefaultPackage.version"), RandomBytes(300, 9)); },
     [](PatchFaults& t) { WriteText(t.DeliveryFile("DefaultPackage.version"), "2\n"); }, "PackageVersionUpdateFailed"},
    {"VersionClimbsOutOfTheCache",
     [](PatchFaults& t) { WriteText(t.DeliveryFile("DefaultPackage.version"), "../evil\n"); },
     [](PatchFaults& t) { WriteText(t.DeliveryFile("DefaultPackage.version"), "2\n"); }, "PackageVersionUpdateFailed"},
    {"ManifestHashIsWrong",
     [](PatchFaults& t) {
         WriteText(t.DeliveryFile(HashFileName("DefaultPackage", "2")), Sha256Hex(AsBytes("other")) + "\n");
     },
     [](PatchFaults& t) { t.RestoreManifest(); }, "PatchManifestUpdateFailed"},
    {"ManifestSignatureIsForeign",
     [](PatchFaults& t) { t.PublishManifestText("2", t.ManifestText(), GenerateEd25519KeyPair().privateKey); },
     [](PatchFaults& t) { t.RestoreManifest(); }, "PatchManifestUpdateFailed"},
    {"ManifestBodyIsMalformed",
     [](PatchFaults& t) { t.PublishManifestText("2", "{\"format\": 1, \"bundles\": [", t.keys.privateKey); },
     [](PatchFaults& t) { t.RestoreManifest(); }, "PatchManifestUpdateFailed"},
    {"ManifestBundleNameClimbsOut",
     [](PatchFaults& t) {
         t.PublishEditedManifest([](nlohmann::ordered_json& m) {
             for (auto& b : m["bundles"])
                 if (b["name"] == "b1") b["name"] = "../../evil";
             for (auto& a : m["assets"])
                 if (a["bundle"] == "b1") a["bundle"] = "../../evil";
         });
     },
     [](PatchFaults& t) { t.RestoreManifest(); }, "PatchManifestUpdateFailed"},
    {"ManifestVersionClimbsOut",
     [](PatchFaults& t) { t.PublishEditedManifest([](nlohmann::ordered_json& m) { m["version"] = "../evil"; }); },
     [](PatchFaults& t) { t.RestoreManifest(); }, "PatchManifestUpdateFailed"},
    {"FileFailsThreeTimesThenArrives",
     [](PatchFaults& t) {
         Fault f = On(t.BundleGlob("b1"));
         f.status = 503;
         f.times = 3;
         t.server->AddFault(f);
     },
     nullptr, nullptr, 60, "b1", 4},
    {"FileFailsFourTimes",
     [](PatchFaults& t) {
         Fault f = On(t.BundleGlob("b1"));
         f.status = 503;
         f.times = 4;
         t.server->AddFault(f);
     },
     nullptr, "WebFileDownloadFailed", 60, "b1", 5},
    {"FileHasWrongBytes",
     [](PatchFaults& t) {
         Fault f = On(t.BundleGlob("b1"));
         f.wrongBytes = true;
         t.server->AddFault(f);
     },
     [](PatchFaults& t) { t.server->ClearFaults(); }, "WebFileDownloadFailed", 60, "b1", 5},
    {"FileIsTruncated",
     [](PatchFaults& t) {
         Fault f = On(t.BundleGlob("b1"));
         f.truncateAt = 1000;
         t.server->AddFault(f);
     },
     [](PatchFaults& t) { t.server->ClearFaults(); }, "WebFileDownloadFailed", 60, "b1", 5},
    {"FileStallsPastTheTimeOut",
     [](PatchFaults& t) {
         Fault f = On(t.BundleGlob("b1"));
         f.stallSeconds = 30;
         f.stallAfterBytes = 1000;
         t.server->AddFault(f);
     },
     [](PatchFaults& t) { t.server->ClearFaults(); }, "WebFileDownloadFailed", 1, "b1", 5},
    // A trickle never goes a whole time-out without a byte; the low-speed floor catches it.
    {"FileTricklesBelowTheFloor",
     [](PatchFaults& t) {
         Fault f = On(t.BundleGlob("b1"));
         f.trickleBytesPerSecond = 40;
         t.server->AddFault(f);
     },
     [](PatchFaults& t) { t.server->ClearFaults(); }, "WebFileDownloadFailed", 1, "b1", 5},
    {"KilledMidDownloadThenStartedAgain",
     [](PatchFaults& t) {
         // What a killed download leaves: half a file in Temp/.
         const BundleInfo& b1 = *t.v2.manifest.FindBundle("b1");
         Bytes stored = ReadFileBytes(t.DeliveryFile(b1.file));
         stored.resize(stored.size() / 2);
         WriteBytes(t.Cache().TempPath(b1, "999-1"), stored);
     },
     nullptr, nullptr, 60, "b1", 1},
};

TEST_P(PatchFaults, FailsWithItsMessageKeepsTheCacheValidAndRecoversOnRetry) {
    const FaultRow& row = GetParam();
    VornGame::Loader::PatchFlow::SetTimeoutForTests(row.timeoutSeconds);
    row.inject(*this);

    ASSERT_TRUE(RunFlow()) << "neither PatchDone nor a failure";
    if (row.failure) {
        EXPECT_FALSE(flow->isDone);
        EXPECT_EQ(recorder.Failures(), std::vector<std::string>{row.failure});
        if (std::string(row.failure) == "WebFileDownloadFailed") {
            // Let the other files finish, then the downloader ends: still one failure, for the faulted file.
            RunUntil([] { return AssetSystem::RunningOperationCount() == 0; });
            ASSERT_EQ(recorder.Count<P::WebFileDownloadFailed>(), 1);
            const auto failed = recorder.All<P::WebFileDownloadFailed>().front();
            EXPECT_EQ(failed->FileName, v2.manifest.FindBundle(row.faultedBundle)->file);
            EXPECT_FALSE(failed->Error.empty());
            EXPECT_TRUE(Logged(vorn::engine::LogType::Warning, "download of " + failed->FileName + " failed: "))
                << "the reason is in the log, not only the file name";
            EXPECT_EQ(Requests(BundleGlob(row.faultedBundle)), 4u) << "the first try and 3 more";
        }
        ExpectCacheValid();
        if (row.faultedBundle) {
            EXPECT_FALSE(CachedBundles().count(v2.manifest.FindBundle(row.faultedBundle)->sha256 + ".bundle"));
        }

        if (row.heal) row.heal(*this);
        VornGame::Loader::PatchFlow::SetTimeoutForTests(60);
        ASSERT_TRUE(StandInWindow::Current());
        StandInWindow::Current()->PressOk();
        ASSERT_TRUE(WaitDoneOrFailure(1)) << "the retry did not finish";
    }
    EXPECT_TRUE(flow->isDone);
    EXPECT_EQ(recorder.Failures().size(), row.failure ? 1u : 0u);
    EXPECT_EQ(StandInWindow::Opened(), 1);
    ExpectCacheValid();
    EXPECT_EQ(CachedBundles().size(), 4u);
    if (row.faultedBundle) {
        EXPECT_EQ(Requests(BundleGlob(row.faultedBundle)), row.faultedRequests);
    }
    // Verified files are never fetched again.
    for (const auto& b : v2.manifest.bundles) {
        if (b.name == "base" || (row.faultedBundle && b.name == row.faultedBundle)) continue;
        EXPECT_EQ(Requests("/cdn/**/" + b.file), 1u) << b.name;
    }
    // Whatever the server sent, the console got no control characters.
    for (const auto& entry : logs) EXPECT_FALSE(vorn::NeedsEscape(entry.text)) << entry.text;
}

// The retry box comes up at the first failed file; its retry makes a new downloader while the first still
// fetches the others. Both share those fetches: each file arrives once, through one temp file of its own.
TEST_F(PatchRoad, RetryDownloaderJoinsTheFilesTheFirstStillFetches) {
    Fault fail = On("/cdn/**/" + v2.manifest.FindBundle("b1")->file);
    fail.status = 503;
    fail.times = 4;
    server->AddFault(fail);
    for (const char* slow : {"b2", "b3"}) {
        Fault f = On("/cdn/**/" + v2.manifest.FindBundle(slow)->file);
        f.stallSeconds = 0.5;
        f.stallAfterBytes = 100;
        f.times = 1;
        server->AddFault(f);
    }
    ASSERT_TRUE(RunFlow());
    ASSERT_EQ(recorder.Failures(), std::vector<std::string>{"WebFileDownloadFailed"});
    EXPECT_EQ(AssetSystem::RunningOperationCount(), 1u) << "the first downloader still runs";
    ASSERT_TRUE(StandInWindow::Current());
    StandInWindow::Current()->PressOk();
    ASSERT_TRUE(WaitDoneOrFailure(1));
    EXPECT_TRUE(flow->isDone);
    RunUntil([] { return AssetSystem::RunningOperationCount() == 0; });
    ExpectCacheValid();
    EXPECT_EQ(CachedBundles().size(), 4u);
    EXPECT_EQ(Requests("/cdn/**/" + v2.manifest.FindBundle("b1")->file), 5u);
    for (const char* once : {"b2", "b3"})
        EXPECT_EQ(Requests("/cdn/**/" + v2.manifest.FindBundle(once)->file), 1u) << once;
}

INSTANTIATE_TEST_SUITE_P(Table, PatchFaults, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return info.param.name; });

}  // namespace
}  // namespace VornBootTests
