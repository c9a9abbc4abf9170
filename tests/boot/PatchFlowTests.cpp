// The patch road end to end over loopback HTTP: messages, progress, cache, second run, built-in only,
// initialisation retry.

#include "platform/assets/AssetSystem.h"
#include "tests/boot/PatchTestSupport.h"

namespace VornBootTests {
namespace {

using namespace vorn::assets;
using vorn::engine::LogType;
using P = PatchEventDefine;

class PatchFlowRoad : public PatchFixture {};

// The list comes in by value, so the recorder's own messages stay as they are. std::erase takes
// out every entry equal to drop and keeps the order of the rest, which the comparisons below rely
// on.
std::vector<std::string> Without(std::vector<std::string> names, const std::string& drop) {
    std::erase(names, drop);
    return names;
}

TEST_F(PatchFlowRoad, PatchesVersion1ToVersion2ThroughEveryStepInOrder) {
    ASSERT_TRUE(RunFlow());
    // RunFlow also returns true when a failure message arrives, so isDone has to tell success
    // apart.
    EXPECT_TRUE(flow->isDone);
    EXPECT_EQ(flow->PackageVersion(), "2");

    // Progress messages are many; the order of the rest is the flow's.
    EXPECT_EQ(Without(recorder.Names(), "DownloadProgressUpdate"),
              (std::vector<std::string>{"PatchStatesChange", "InitializeSuccess", "UserTryUpdatePackageVersion",
                                        "UserTryUpdatePatchManifest", "UserTryDownloadWebFiles",
                                        "UserBeginDownloadWebFiles", "PatchDone", "PatchStatesChange"}));
    auto states = recorder.All<P::PatchStatesChange>();
    EXPECT_EQ(states.front()->Tips, "Loading...");
    EXPECT_EQ(states.back()->Tips, "Resource update completed");

    // The first status text comes before the window exists; the window sees everything after it.
    EXPECT_EQ(StandInWindow::Opened(), 1);
    ASSERT_TRUE(StandInWindow::Current());
    std::vector<std::string> seen;
    for (const auto& m : StandInWindow::Current()->seen) seen.push_back(ShortName(*m));
    EXPECT_EQ(Without(seen, "DownloadProgressUpdate"),
              (std::vector<std::string>{"InitializeSuccess", "PatchDone", "PatchStatesChange"}));

    // Files: the changed built-in bundle and the three that only the server has.
    std::int64_t expectedBytes = 0;
    int expectedCount = 0;
    for (const auto& b : v2.manifest.bundles) {
        // base has the same content in versions 1 and 2, so its built-in copy still serves. That
        // leaves mod, b1, b2 and b3: expectedCount ends at 4.
        if (b.name == "base") continue;
        expectedBytes += static_cast<std::int64_t>(b.size);
        ++expectedCount;
    }
    auto progress = recorder.All<P::DownloadProgressUpdate>();
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i]->TotalDownloadCount, expectedCount);
        EXPECT_EQ(progress[i]->TotalDownloadSizeBytes, expectedBytes);
        // Neighbouring messages may repeat a count but not lower it, hence GE and not GT.
        if (i > 0) {
            EXPECT_GE(progress[i]->CurrentDownloadCount, progress[i - 1]->CurrentDownloadCount);
            EXPECT_GE(progress[i]->CurrentDownloadSizeBytes, progress[i - 1]->CurrentDownloadSizeBytes);
        }
    }
    EXPECT_EQ(progress.back()->CurrentDownloadCount, expectedCount);
    EXPECT_EQ(progress.back()->CurrentDownloadSizeBytes, expectedBytes);

    EXPECT_TRUE(Logged(LogType::Log, "资源系统运行模式：Host"));
    EXPECT_TRUE(Logged(LogType::Log, "远端最新版本为: 2"));
    EXPECT_TRUE(Logged(LogType::Log, "有4个资源需要更新！"));

    // Each bundle fetched once, at the address of the delivery rule.
    EXPECT_EQ(Requests("/cdn/google/pc/v1.0.0/DefaultPackage.version"), 1u);
    // An exact count: one repeated fetch of a bundle would make it 5.
    EXPECT_EQ(Requests("/cdn/google/pc/v1.0.0/*.bundle"), 4u);
    ExpectCacheValid();
    EXPECT_EQ(CachedBundles().size(), 4u);

    // The patched content loads: the stream-scrambled bundle from the cache, the offset one built in.
    RunUntil([] { return AssetSystem::RunningOperationCount() == 0; });
    // The text of mod.txt differs between versions 1 and 2, so it shows which copy was loaded.
    // base.txt is equal in both and shows that the built-in bundle still opens after the patch.
    Ref<AssetHandle> mod = AssetSystem::LoadAssetAsync<TextAsset>("Assets/Bundles/Mod/mod.txt");
    Ref<AssetHandle> base = AssetSystem::LoadAssetAsync<TextAsset>("Assets/Bundles/Base/base.txt");
    ASSERT_TRUE(RunUntil([&] { return mod->IsDone() && base->IsDone(); }));
    // IsDone says nothing about success, so Status is checked before the object is used.
    ASSERT_EQ(mod->Status(), EOperationStatus::Succeed) << mod->Error();
    EXPECT_EQ(mod->GetAssetObject<TextAsset>()->Text(), "mod of version 2");
    ASSERT_EQ(base->Status(), EOperationStatus::Succeed) << base->Error();
    EXPECT_EQ(base->GetAssetObject<TextAsset>()->Text(), "the same in every version");

    // A second Run only warns.
    ClearLogs();
    recorder.Clear();
    vorn::task::Task<> again = flow->Run();
    // The second task has to be complete on return, with no frame stepped in between.
    EXPECT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_TRUE(Logged(LogType::Warning, "补丁更新已经正在进行中!"));
    // A few frames give a wrongly started second flow time to send something into the emptied
    // recorder.
    Step(3);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PatchFlowRoad, SecondRunDownloadsNothingAndCleansOnlyWhatTheManifestDropped) {
    ASSERT_TRUE(RunFlow());
    ASSERT_TRUE(flow->isDone);
    const std::set<std::string> afterFirst = CachedBundles();
    ASSERT_EQ(afterFirst.size(), 4u);

    // Version 3 drops b3 and changes nothing else.
    Publish(3);
    // Requests counts over the server's log, so the fetches of the first run have to go before the
    // zero below can hold.
    server->ClearLog();
    // Restart leaves the data folder alone; the four files cached by the first run are what spares
    // this one its downloads.
    Restart();
    ASSERT_TRUE(RunFlow());
    EXPECT_TRUE(flow->isDone);
    // UserBeginDownloadWebFiles is missing since there is nothing to fetch. The middle
    // PatchStatesChange, index 1 below, announces the cleanup and comes before PatchDone.
    EXPECT_EQ(Without(recorder.Names(), "DownloadProgressUpdate"),
              (std::vector<std::string>{"PatchStatesChange", "InitializeSuccess", "UserTryUpdatePackageVersion",
                                        "UserTryUpdatePatchManifest", "UserTryDownloadWebFiles", "PatchStatesChange",
                                        "PatchDone", "PatchStatesChange"}));
    EXPECT_EQ(recorder.All<P::PatchStatesChange>()[1]->Tips, "Clean up unused cache files");
    EXPECT_TRUE(Logged(LogType::Log, "没有可更新的资源!"));
    EXPECT_EQ(Requests("**.bundle"), 0u);

    std::set<std::string> expected = afterFirst;
    // Publish drops its build result, so v2 still describes version 2, the one with b3. Cached
    // files are named by hash; erasing this name leaves 3 of the 4.
    const BundleInfo* b3 = v2.manifest.FindBundle("b3");
    ASSERT_NE(b3, nullptr);
    expected.erase(b3->sha256 + ".bundle");
    EXPECT_EQ(CachedBundles(), expected);
    ExpectCacheValid();
}

TEST_F(PatchFlowRoad, BuiltinAssetsOnlyFinishesAfterInitialisationWithoutARequest) {
    // Overrides the false that PrepareApp wrote into the setting file, and does so before the flow
    // runs.
    VornGame::Loader::GlobalSetting::Instance()->useBuildinAssets = true;
    ASSERT_TRUE(RunFlow());
    EXPECT_TRUE(flow->isDone);
    EXPECT_EQ(recorder.Names(),
              (std::vector<std::string>{"PatchStatesChange", "InitializeSuccess", "PatchDone", "PatchStatesChange"}));
    // Extra frames after PatchDone bring out a request that would start late.
    Step(5);
    EXPECT_TRUE(server->Log().empty());
}

class PatchFlowWithoutBuiltin : public PatchFixture {
protected:
    // Set in the constructor because PrepareApp reads the flag when it builds version 1, before
    // the test body begins.
    PatchFlowWithoutBuiltin() { writeBuiltin = false; }
};

TEST_F(PatchFlowWithoutBuiltin, FailedInitialisationIsRetriedWithoutASecondWindow) {
    ASSERT_TRUE(RunFlow());
    EXPECT_FALSE(flow->isDone);
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"PatchStatesChange", "InitializeFailed"}));
    EXPECT_FALSE(Logs(LogType::Warning).empty());

    // The application gains its built-in package; OK on the failure box initialises again.
    Build(1, appDir, {});
    // Cleared before the press, since PressOk itself sends UserTryInitialize, the first name
    // expected below. It also keeps the old InitializeFailed from ending the wait at once.
    recorder.Clear();
    StandInWindow::Current()->PressOk();
    ASSERT_TRUE(WaitDoneOrFailure());
    EXPECT_TRUE(flow->isDone);
    const auto names = Without(recorder.Names(), "DownloadProgressUpdate");
    // Guards begin() + 3 below, which would run past the end of a shorter list. What follows the
    // third name is the ordinary patch road and is not compared here.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"UserTryInitialize", "PatchStatesChange", "InitializeSuccess"}));
    EXPECT_EQ(recorder.All<P::PatchStatesChange>().front()->Tips, "Loading...");
    EXPECT_EQ(StandInWindow::Opened(), 1);
    ExpectCacheValid();
}

}  // namespace
}  // namespace VornBootTests
