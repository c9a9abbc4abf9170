/*
 * Drives the asset system from package set-up to loaded assets, in four ways: from built-in
 * bundles, from a loose content folder, from a fault-injecting HTTP server with a disk cache, and
 * from the web mode that keeps bundles in memory. Operations advance only while frames are
 * stepped, so the tests start them and then wait through Await or ExpectSucceeded. The offline
 * tests build v1 with all bundles inside the application folder, while the host and web tests
 * publish v2 on the server and start from a v1 that lacks some bundles. A restart of the game is
 * played by DestroyAll, Initialize and a new package over the same folders. The two fault tables
 * run one test body per row, and the host tests mostly end by comparing the cache folder with a
 * manifest.
 */
#include "tests/assets/AssetSystemSupport.h"

#include "platform/assets/BundleFetch.h"
#include "platform/rt/Module.h"
#include "platform/task/Task.h"

VORN_MODULE("Tests.Assets");
// The field names have to match the keys of UI/Demo.asset, which WriteContent writes with the type
// "AssetTests.DemoSettings". The tests expect level 7, title "demo" and enabled true, all
// different from the member defaults, so a field that was not filled in shows up.
VORN_TYPE(AssetTests::DemoSettings)
    .Field("level", &AssetTests::DemoSettings::level)
    .Field("title", &AssetTests::DemoSettings::title)
    .Field("enabled", &AssetTests::DemoSettings::enabled);

namespace vorn::assets::testing {
namespace {

// A location is the locationPrefix of package.json followed by the path in the content folder:
// "Assets/Bundles" and "Texts/hello.txt" give this one. Changing either in WriteContent breaks
// these constants.
const std::string Hello = "Assets/Bundles/Texts/hello.txt";
const std::string World = "Assets/Bundles/Texts/world.txt";
const std::string Atlas = "Assets/Bundles/UI/Common.png";
const std::string Icon = "Assets/Bundles/UI/Icon.png";
const std::string Demo = "Assets/Bundles/UI/Demo.asset";
const std::string Hero = "Assets/Bundles/Spine/hero.skel";
const std::string Click = "Assets/Bundles/Audio/click.wav";
const std::string Hotfix = "Assets/Bundles/Codes/VornGame.Hotfix.dll.bytes";

// Gives a marker text when there is no asset or it is not a TextAsset, so a failed load ends as a
// readable mismatch in EXPECT_EQ and not as a null access.
std::string TextOf(const Ref<AssetHandle>& handle) {
    auto text = handle->GetAssetObject<TextAsset>();
    return text ? std::string(text->Text()) : std::string("<none>");
}

// ---- offline ----

class OfflineTest : public AssetSystemTest {
protected:
    // Every bundle goes into the application folder (allBuiltin and builtin are true) and no
    // delivery folder is written, so no server is needed. The build has to come before
    // InitializeAsync, which fails when there is no built-in package.
    Ref<ResourcePackage> InitOffline() {
        Build("v1", "hello v1", true, true, false);
        auto package = NewPackage();
        OfflinePlayModeParameters p;
        p.appDirectory = appDir;
        p.dataDirectory = dataDir;
        p.decryptionServices = decryption;
        ExpectSucceeded(package->InitializeAsync(p));
        return package;
    }
};

TEST_F(OfflineTest, LoadsEveryAssetKindThroughTheHooks) {
    auto package = InitOffline();
    EXPECT_EQ(package->GetPackageVersion(), "v1");

    // Goes through the static entry point, which works because NewPackage made this package the
    // default one; the other loads ask the package directly.
    auto hello = AssetSystem::LoadAssetAsync<TextAsset>(Hello);
    auto atlas = package->LoadSubAssetsAsync<Sprite>(Atlas);
    auto icon = package->LoadAssetAsync<Texture>(Icon);
    auto demo = package->LoadAssetAsync<engine::SettingsAsset>(Demo);
    auto hero = package->LoadAssetAsync<SkeletonData>(Hero);
    auto click = package->LoadAssetAsync<AudioClip>(Click);
    auto codes = package->LoadAllAssetsAsync<TextAsset>(Hotfix);
    for (auto op : std::vector<Ref<HandleBase>>{hello, atlas, icon, demo, hero, click, codes}) ExpectSucceeded(op);

    EXPECT_EQ(TextOf(hello), "hello v1");
    auto red = atlas->GetSubAssetObject<Sprite>("red_right");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->Rect().x, 4);
    EXPECT_EQ(red->Rect().width, 4);
    ASSERT_TRUE(red->GetTexture());
    // Pixels holds four bytes per pixel for the whole texture, not for the sprite's rectangle: a
    // texture of 8 by 4 would have 8 * 4 * 4 = 128 bytes.
    EXPECT_EQ(red->GetTexture()->Pixels().size(),
              std::size_t(red->GetTexture()->Width() * red->GetTexture()->Height() * 4));
    EXPECT_FALSE(atlas->GetSubAssetObject<Sprite>("missing"));
    EXPECT_FALSE(atlas->GetSubAssetObject<Texture>("red_right")) << "type filters sub-assets";
    auto iconTexture = icon->GetAssetObject<Texture>();
    ASSERT_TRUE(iconTexture);
    EXPECT_GT(iconTexture->Width(), 0);

    auto settings = demo->GetAssetObject<AssetTests::DemoSettings>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->level, 7);
    EXPECT_EQ(settings->title, "demo");
    EXPECT_TRUE(settings->enabled);
    // The asset name is the file name without its last extension only: Demo.asset gives "Demo",
    // while Other.dll.bytes further down gives "Other.dll".
    EXPECT_EQ(settings->Name(), "Demo");

    auto skeleton = hero->GetAssetObject<SkeletonData>();
    ASSERT_TRUE(skeleton);
    ASSERT_NE(skeleton->FindAnimation("run"), nullptr);
    EXPECT_FLOAT_EQ(skeleton->FindAnimation("run")->duration, 0.5f);

    auto clip = click->GetAssetObject<AudioClip>();
    ASSERT_TRUE(clip);
    EXPECT_GT(clip->Channels(), 0);
    EXPECT_GT(clip->Frequency(), 0);
    // Samples counts per channel, so the length does not depend on the channel count: 22050
    // samples at 44100 Hz last 0.5 s, in mono and in stereo.
    EXPECT_NEAR(clip->Length(), static_cast<double>(clip->Samples()) / clip->Frequency(), 1e-6);

    auto all = codes->AllAssetObjects();
    ASSERT_TRUE(all.has_value());
    // LoadAllAssetsAsync takes the location of one asset but gives all assets of its bundle. Only
    // the Hotfix file was named, and the codes bundle holds two files.
    ASSERT_EQ(all->size(), 2u);
    std::vector<std::string> names;
    for (auto& a : *all) names.push_back(a->Name());
    // Manifest (path) order.
    EXPECT_EQ(names, (std::vector<std::string>{"Other.dll", "VornGame.Hotfix.dll"}));
    EXPECT_GT(decryption->streams, 0) << "stream-scrambled bundles are read through the hook";

    // The type names an expectation only: the handle gives the stored asset, the caller's cast decides.
    auto wrongType = package->LoadAssetAsync<Texture>(Hello);
    // No frame is stepped before this check. The load is complete at once because `hello` still
    // holds the texts bundle.
    EXPECT_TRUE(wrongType->IsDone());
    EXPECT_FALSE(wrongType->GetAssetObject<Texture>());
    EXPECT_TRUE(wrongType->GetAssetObject<TextAsset>());
}

TEST_F(OfflineTest, HandlesCompleteAtOnceWhenLoadedAndReleaseLetsUnloadUnusedFreeThem) {
    auto package = InitOffline();
    auto first = package->LoadAssetAsync<TextAsset>(Hello);
    EXPECT_FALSE(first->IsDone()) << "a first load waits for the slice";
    ExpectSucceeded(first);
    auto second = package->LoadAssetAsync<TextAsset>(World);  // same bundle, already loaded
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(TextOf(second), "world");

    // These references do not keep the assets loaded; only unreleased handles do. That is what
    // lets the checks below see them turn into none after the unload.
    Ref<TextAsset> kept = first->GetAssetObject<TextAsset>();
    Ref<TextAsset> keptWorld = second->GetAssetObject<TextAsset>();
    // Released twice on purpose. The second call must change nothing: the texts bundle has to stay
    // loaded for `second`, as the count of 1 below shows.
    first->ReleaseHandle();
    first->ReleaseHandle();
    EXPECT_FALSE(first->AssetObject()) << "a released handle gives nothing";
    package->UnloadUnusedAssets();
    EXPECT_TRUE(kept) << "the bundle is still needed by the second handle";
    EXPECT_EQ(package->LoadedBundleCount(), 1u);

    second->ReleaseHandle();
    package->UnloadUnusedAssets();
    EXPECT_FALSE(kept) << "unloaded assets compare equal to none";
    EXPECT_FALSE(keptWorld);
    EXPECT_EQ(package->LoadedBundleCount(), 0u);
    EXPECT_EQ(package->ProviderCount(), 0u);

    // A dependency stays while the asset that needs it is held.
    auto demo = package->LoadAssetAsync<engine::SettingsAsset>(Demo);
    ExpectSucceeded(demo);
    // The two bundles are ui, which holds Demo.asset, and texts, which package.json lists as its
    // dependency. No text asset is held here, so texts stays loaded through the dependency alone.
    EXPECT_EQ(package->LoadedBundleCount(), 2u);
    package->UnloadUnusedAssets();
    EXPECT_EQ(package->LoadedBundleCount(), 2u);
    demo->ReleaseHandle();
    package->UnloadUnusedAssets();
    EXPECT_EQ(package->LoadedBundleCount(), 0u);
}

TEST_F(OfflineTest, RefusalsAndFailures) {
    // These checks have to run before NewPackage, which both creates the package and makes it the
    // default.
    EXPECT_THROW(AssetSystem::LoadAssetAsync(Hello), InvalidOperationException) << "no default package";
    EXPECT_THROW(AssetSystem::GetPackage(Package), KeyNotFoundException);
    EXPECT_FALSE(AssetSystem::TryGetPackage(Package));
    EXPECT_THROW(AssetSystem::CreatePackage("../evil"), ArgumentException);

    // No built-in package at all: the initialisation fails, and a later one is accepted.
    auto package = NewPackage();
    // Before an initialisation succeeded a load fails with no asset (callers wait for a retry).
    auto early = package->LoadAssetAsync(Hello);
    EXPECT_EQ(early->Status(), EOperationStatus::Failed);
    EXPECT_NE(early->Error().find("not initialised"), std::string::npos);
    EXPECT_FALSE(early->AssetObject());
    OfflinePlayModeParameters p;
    p.appDirectory = appDir;
    p.dataDirectory = dataDir;
    p.decryptionServices = decryption;
    // Nothing has been built into the application folder yet, so this fails. The same package
    // object is then initialised again with the same parameters after Build, which shows that a
    // failure does not use the package up.
    auto failed = package->InitializeAsync(p);
    Await(failed);
    EXPECT_EQ(failed->Status(), EOperationStatus::Failed);
    EXPECT_FALSE(failed->Error().empty());

    Build("v1", "hello v1", true, true, false);
    ExpectSucceeded(package->InitializeAsync(p));
    auto again = package->InitializeAsync(p);
    Await(again);
    EXPECT_EQ(again->Status(), EOperationStatus::Failed) << "a second initialisation after success is refused";

    auto missing = package->LoadAssetAsync("Assets/Bundles/nothing.txt");
    EXPECT_TRUE(missing->IsDone());
    EXPECT_EQ(missing->Status(), EOperationStatus::Failed);
    EXPECT_FALSE(missing->AssetObject());
    // An unknown location gives no list at all, which a caller can tell apart from an empty one.
    EXPECT_FALSE(package->LoadAllAssetsAsync("Assets/Bundles/nothing.txt")->AllAssetObjects().has_value());

    // A scrambled bundle without the decryption hook fails to load with a reason, not a crash.
    AssetSystem::DestroyAll();
    AssetSystem::Initialize();
    auto bare = NewPackage();
    // The missing hook does not stop the initialisation; it matters only when a bundle that needs
    // it is opened. The codes bundle is stream-scrambled, so its load is where the failure
    // appears.
    p.decryptionServices = nullptr;
    ExpectSucceeded(bare->InitializeAsync(p));
    auto codes = bare->LoadAssetAsync(Hotfix);
    Await(codes);
    EXPECT_EQ(codes->Status(), EOperationStatus::Failed);
    EXPECT_NE(codes->Error().find("decryption"), std::string::npos) << codes->Error();
}

TEST_F(OfflineTest, DestroyAllFailsRunningLoadsAndInvalidatesHandles) {
    auto package = InitOffline();
    auto loaded = package->LoadAssetAsync(Hello);
    ExpectSucceeded(loaded);
    auto pending = package->LoadAssetAsync(Icon);
    // Icon is in the ui bundle, which nothing has loaded yet, and no frame has run since the
    // request. Were the load already complete, the test would not show what DestroyAll does to a
    // running one, hence the ASSERT.
    ASSERT_FALSE(pending->IsDone());
    Ref<engine::Object> text = loaded->AssetObject();
    AssetSystem::DestroyAll();
    // DestroyAll has to finish the pending operation itself, as no frame is stepped after it. Code
    // waiting on the handle would otherwise wait for an operation that nothing advances any more.
    EXPECT_TRUE(pending->IsDone());
    EXPECT_EQ(pending->Status(), EOperationStatus::Failed);
    EXPECT_FALSE(loaded->IsValid());
    EXPECT_FALSE(text);
    EXPECT_FALSE(AssetSystem::TryGetPackage(Package));
}

TEST_F(AssetSystemTest, EditorSimulationReadsTheLooseContentFolder) {
    // Only the content folder is written and no package is built, so the assets come from the
    // loose files. No decryption hook is given either: the scramble modes of package.json play no
    // part here.
    const auto content = dataDir.parent_path() / "loose";
    WriteContent(content, "loose hello", true);
    EditorSimulateModeHelper::SetContentRoot(Package, content);
    auto package = NewPackage();
    EditorSimulateModeParameters p;
    p.simulateContentRoot = EditorSimulateModeHelper::SimulateBuild(Package);
    ExpectSucceeded(package->InitializeAsync(p));
    auto hello = package->LoadAssetAsync(Hello);
    auto atlas = package->LoadSubAssetsAsync<Sprite>(Atlas);
    auto demo = package->LoadAssetAsync(Demo);
    auto texts = package->LoadAllAssetsAsync(World);
    for (auto op : std::vector<Ref<HandleBase>>{hello, atlas, demo, texts}) ExpectSucceeded(op);
    EXPECT_EQ(TextOf(hello), "loose hello");
    EXPECT_TRUE(atlas->GetSubAssetObject<Sprite>("red_left"));
    ASSERT_TRUE(demo->GetAssetObject<AssetTests::DemoSettings>());
    EXPECT_EQ(demo->GetAssetObject<AssetTests::DemoSettings>()->level, 7);
    // Bundles still group the assets in this mode: World was asked for, and the texts bundle holds
    // hello.txt and world.txt.
    EXPECT_EQ(texts->AllAssetObjects()->size(), 2u);
}

// ---- host: the patch road ----

class HostTest : public AssetSystemTest {
protected:
    // v1 is built in without codes and audio (allBuiltin is false); v2 exists only on the server.
    // Both are written from the same inputs apart from hello.txt, so of the built-in bundles texts
    // changes and ui stays usable. The version file is what makes the server answer "v2". The
    // server has to run before a test calls HostParameters, which reads its address.
    void SetUp() override {
        AssetSystemTest::SetUp();
        v1 = Build("v1", "hello v1", false, true, true);
        v2 = Build("v2", "hello v2", false, false, true);
        WriteFile(DeliveryDir("v2") / VersionFileName(Package), "v2\n");
        StartServer();
    }
    std::vector<std::string> Files(const Manifest& m, std::initializer_list<const char*> bundles) {
        std::vector<std::string> out;
        for (const char* name : bundles) out.push_back(m.FindBundle(name)->file);
        return out;
    }
    pack::BuildResult v1, v2;
};

// Both parameters are taken by value, so the coroutine holds its own references to the downloader
// and the list while it is suspended.
task::Task<> RecordWhenDone(Ref<ResourceDownloader> downloader, std::shared_ptr<std::vector<std::string>> order) {
    co_await downloader;
    order->push_back("resumed");
}

TEST_F(HostTest, PatchesToTheServerVersionAndASecondRunDownloadsNothing) {
    auto package = NewPackage();
    ExpectSucceeded(package->InitializeAsync(HostParameters()));
    EXPECT_EQ(package->GetPackageVersion(), "v1");

    auto version = package->RequestPackageVersionAsync(true, 10);
    ExpectSucceeded(version);
    EXPECT_EQ(version->PackageVersion(), "v2");
    auto update = package->UpdatePackageManifestAsync(version->PackageVersion(), true, 10);
    ExpectSucceeded(update);
    EXPECT_EQ(package->GetPackageVersion(), "v2");

    auto downloader = package->CreateResourceDownloader(10, 3, 10);
    // texts changed (its v2 file is not built in); codes and audio were never built in; ui is.
    EXPECT_EQ(downloader->TotalDownloadCount(), 3);
    // The sum covers stored bundle sizes from the v2 manifest, that is, bytes as transferred and
    // not the sizes of the assets inside.
    std::int64_t expectedBytes = 0;
    for (const char* name : {"texts", "codes", "audio"}) expectedBytes += v2.manifest.FindBundle(name)->size;
    EXPECT_EQ(downloader->TotalDownloadBytes(), expectedBytes);
    std::vector<std::int64_t> progress;
    int errors = 0;
    bool over = false;
    // The last argument is the number of bytes received so far over all files, so its final value
    // has to equal the total announced before the start.
    downloader->OnDownloadProgressCallback = [&](int, int, std::int64_t, std::int64_t bytes) {
        progress.push_back(bytes);
    };
    downloader->OnDownloadErrorCallback = [&](const std::string&, const std::string&) { ++errors; };
    auto order = std::make_shared<std::vector<std::string>>();
    downloader->OnDownloadOverCallback = [&](bool ok) {
        over = ok;
        order->push_back("over");
    };
    downloader->BeginDownload();
    // The coroutine has to be waiting before the download ends, or the order of "over" and
    // "resumed" would prove nothing. No frame is stepped between BeginDownload and this line.
    auto awaiting = RecordWhenDone(downloader, order);
    ExpectSucceeded(downloader);
    EXPECT_TRUE(over);
    EXPECT_EQ(*order, (std::vector<std::string>{"over", "resumed"})) << "the callback runs before awaiters resume";
    EXPECT_EQ(errors, 0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), expectedBytes);
    EXPECT_EQ(downloader->CurrentDownloadCount(), 3);
    ExpectCacheClean(v2.manifest);

    auto hello = package->LoadAssetAsync(Hello);
    auto codes = package->LoadAllAssetsAsync(Hotfix);
    ExpectSucceeded(hello);
    ExpectSucceeded(codes);
    EXPECT_EQ(TextOf(hello), "hello v2");
    hello->ReleaseHandle();
    codes->ReleaseHandle();

    // Second run: the saved version is active at once, everything is in place, nothing is fetched.
    AssetSystem::DestroyAll();
    AssetSystem::Initialize();
    // Cleared before the new package starts, so that the count of 0 below covers the whole second
    // run: initialisation, manifest update and the empty download.
    server->ClearLog();
    auto again = NewPackage();
    ExpectSucceeded(again->InitializeAsync(HostParameters()));
    EXPECT_EQ(again->GetPackageVersion(), "v2");
    ExpectSucceeded(again->UpdatePackageManifestAsync("v2", true, 10));
    auto none = again->CreateResourceDownloader();
    EXPECT_EQ(none->TotalDownloadCount(), 0);
    // A downloader with no files still has to be started and has to end in success, so callers
    // need no special case for a total of 0.
    none->BeginDownload();
    ExpectSucceeded(none);
    EXPECT_EQ(server->CountRequests("**"), 0u);

    // Clean-up removes what v2 no longer needs and keeps what it does.
    const auto stray = Cache().BundlesDir() / (std::string(64, 'a') + ".bundle");
    // The name has the form of a cached bundle, 64 hex digits and ".bundle", but no bundle of v2
    // has that hash. Clean-up therefore has to go by the active manifest and not by the look of
    // the name.
    WriteFile(stray, "old");
    const auto oldManifest = Cache().ManifestDir() / ManifestFileName(Package, "v0");
    WriteFile(oldManifest, "{}");
    auto clear = again->ClearUnusedCacheFilesAsync();
    ExpectSucceeded(clear);
    EXPECT_FALSE(std::filesystem::exists(stray));
    EXPECT_FALSE(std::filesystem::exists(oldManifest));
    for (const char* name : {"texts", "codes", "audio"})
        EXPECT_TRUE(std::filesystem::exists(Cache().BundlePath(*v2.manifest.FindBundle(name)))) << name;
    ExpectCacheClean(v2.manifest);
    auto stillLoads = again->LoadAssetAsync(Hello);
    ExpectSucceeded(stillLoads);
    EXPECT_EQ(TextOf(stillLoads), "hello v2");
}

TEST_F(HostTest, VersionRequestCarriesATimeStampAndALoadFetchesAMissingBundleOnDemand) {
    auto package = HostAt("v2");
    server->ClearLog();
    ExpectSucceeded(package->RequestPackageVersionAsync(true, 10));
    auto log = server->Log();
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix test: whatever follows
    // the file name in the request is left open.
    EXPECT_EQ(log[0].path.rfind("/v2/DefaultPackage.version", 0), 0u) << log[0].path;

    // No downloader is created here. HostAt fetched only the manifest, so this load has to fetch
    // the codes bundle itself, and the file must end up in the cache like a downloaded one.
    auto codes = package->LoadAssetAsync(Hotfix);
    ExpectSucceeded(codes);
    EXPECT_TRUE(codes->GetAssetObject<TextAsset>());
    EXPECT_TRUE(std::filesystem::exists(Cache().BundlePath(*v2.manifest.FindBundle("codes"))));
    ExpectCacheClean(v2.manifest);
}

// What used to be swallowed is a warning naming the file: a saved manifest that no longer verifies, a bad
// saved version file (the built-in version is used either way), an abort hook that throws.
class ThrowingAbort : public AssetOperation {
protected:
    void OnAbort() override { throw IOException("the hook broke"); }
};

TEST_F(HostTest, SwallowedFailuresBecomeWarningsNamingTheFile) {
    // Called only for what it leaves on disk: the v2 manifest, its signature and the saved
    // version. The package it returns is not needed.
    HostAt("v2");
    const auto signature = Cache().ManifestFile(SignatureFileName(Package, "v2"));
    // 128 hex digits are the length of a 64-byte Ed25519 signature, so the file is well formed and
    // it is the verification that has to refuse it.
    WriteFile(signature, std::string(128, '0') + "\n");
    AssetSystem::DestroyAll();
    AssetSystem::Initialize();
    ClearLogs();
    auto package = NewPackage();
    ExpectSucceeded(package->InitializeAsync(HostParameters()));
    EXPECT_EQ(package->GetPackageVersion(), "v1");
    EXPECT_TRUE(Logged(vorn::engine::LogType::Warning,
                       "the cached manifest of version v2 in " + Cache().ManifestDir().string() + " is not used"));

    // A version becomes part of file names, so a saved one that holds a path must be refused
    // before it is used to find a manifest.
    WriteFile(Cache().ManifestFile(VersionFileName(Package)), "../up\n");
    AssetSystem::DestroyAll();
    AssetSystem::Initialize();
    ClearLogs();
    ExpectSucceeded(NewPackage()->InitializeAsync(HostParameters()));
    EXPECT_TRUE(Logged(vorn::engine::LogType::Warning,
                       "the cached version file " + Cache().ManifestFile(VersionFileName(Package)).string()));

    auto op = MakeRef<ThrowingAbort>();
    // The operation does not end by itself; DestroyAll aborts it, which runs the throwing hook.
    // The exception must not leave DestroyAll, and the operation must still be marked as failed.
    OperationSystem::Start(op);
    ClearLogs();
    AssetSystem::DestroyAll();
    EXPECT_EQ(op->Status(), EOperationStatus::Failed);
    EXPECT_TRUE(Logged(vorn::engine::LogType::Warning, "ThrowingAbort failed: the hook broke"));
}

// An on-demand load of a bundle the downloader is fetching joins that fetch: one request, one temp file,
// both succeed.
TEST_F(HostTest, LoadBesideADownloaderSharesItsFetch) {
    auto package = HostAt("v2");
    const BundleInfo& codes = *v2.manifest.FindBundle("codes");
    // The transfer pauses once for 0.3 s after 100 bytes. This keeps the fetch open long enough
    // for the load below to find it running; without the pause the file could already be cached
    // and nothing would be shared.
    server->AddFault({.path = "/v2/" + codes.file, .times = 1, .stallSeconds = 0.3, .stallAfterBytes = 100});
    server->ClearLog();
    auto downloader = package->CreateResourceDownloader(10, 3, 10);
    downloader->BeginDownload();
    // Gives the downloader frames in which to start its requests before the load asks for the same
    // bundle.
    Step(2);
    auto load = package->LoadAssetAsync(Hotfix);
    ExpectSucceeded(load);
    ExpectSucceeded(downloader);
    EXPECT_TRUE(load->GetAssetObject<TextAsset>());
    EXPECT_EQ(server->CountRequests("/v2/" + codes.file), 1u);
    // The shared fetch must be gone from the in-flight table once both users have finished.
    EXPECT_EQ(detail::BundleFetch::InFlightCount(), 0u);
    ExpectCacheClean(v2.manifest);
}

// Version and manifest faults: the operation fails with a reason, the active manifest stays v1, and no
// file of the bad version reaches the cache.
struct ManifestFaultCase {
    const char* name;
    // Takes the base fixture because the derived one is declared only below. The casts in the
    // table hold because TEST_P runs these rows on HostManifestFaults alone.
    std::function<void(HostTest&)> arrange;
    bool versionStep;     // the fault is in the version request, else in the manifest update of `version`
    std::string version;  // manifest update target
    const char* error;    // part of the error text
};

class HostManifestFaults : public HostTest, public ::testing::WithParamInterface<ManifestFaultCase> {
public:
    // The table's lambdas are not members of the fixture and cannot reach the protected v2, so
    // these public methods give them what they need.
    void Publish(const std::string& version, const std::string& text) { PublishManifest(version, text); }
    void Fault(vorn::test::Fault f) { server->AddFault(std::move(f)); }
    std::string V2Manifest() const { return v2.manifestText; }
};

// Replaces the first match only, and gives the text back unchanged when there is none. The
// patterns in the table therefore have to follow the packer's spacing exactly, such as the space
// after the colon.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

const ManifestFaultCase ManifestFaultCases[] = {
    {"Version500",
     [](HostTest& t) { static_cast<HostManifestFaults&>(t).Fault({.path = "**.version", .status = 500}); }, true, "",
     "HTTP 500"},
    {"VersionStall",
     [](HostTest& t) { static_cast<HostManifestFaults&>(t).Fault({.path = "**.version", .stallSeconds = 4}); }, true,
     "", "timed out"},
    {"VersionGarbage",
     [](HostTest& t) {
         // The request itself succeeds with this body; it is the content that has to be refused as
         // a version.
         WriteFile(static_cast<HostManifestFaults&>(t).DeliveryDir("v2") / "DefaultPackage.version", "../../etc\n");
     },
     true, "", "not valid"},
    {"VersionNotSafe", [](HostTest&) {}, false, "../v2", "unsafe version"},
    {"ManifestBadHash",
     [](HostTest& t) {
         auto& f = static_cast<HostManifestFaults&>(t);
         // 64 zeros are a well-formed SHA-256 text, so the failure comes from comparing it with
         // the manifest and not from reading the file.
         WriteFile(f.DeliveryDir("v2") / HashFileName("DefaultPackage", "v2"), std::string(64, '0') + "\n");
     },
     false, "v2", "hash mismatch"},
    {"ManifestBadSignature",
     [](HostTest& t) {
         auto& f = static_cast<HostManifestFaults&>(t);
         // Right hash, signature by another key.
         auto other = GenerateEd25519KeyPair();
         WriteFile(f.DeliveryDir("v2") / SignatureFileName("DefaultPackage", "v2"),
                   ToHex(Ed25519Sign(other.privateKey, AsBytes(f.V2Manifest()))) + "\n");
     },
     false, "v2", "signature"},
    {"ManifestMalformed",
     [](HostTest& t) { static_cast<HostManifestFaults&>(t).Publish("v3", "{\"format\": 1, \"bundles\": ["); }, false,
     "v3", "manifest"},
    {"ManifestTraversalBundleName",
     [](HostTest& t) {
         auto& f = static_cast<HostManifestFaults&>(t);
         // The version is changed along with the name, because the manifest is requested as v3.
         // Publish then adds a matching hash and a valid signature, which leaves the bundle name
         // as the only thing to refuse.
         std::string text = Replace(f.V2Manifest(), "\"version\": \"v2\"", "\"version\": \"v3\"");
         text = Replace(text, "\"name\": \"audio\"", "\"name\": \"../../audio\"");
         f.Publish("v3", text);
     },
     false, "v3", "unsafe"},
    {"ManifestOfAnotherVersion",
     [](HostTest& t) {
         // Hash and signature fit these bytes, but the text still says v2 while v3 was asked for.
         // A correctly signed manifest must not pass under another version's name.
         static_cast<HostManifestFaults&>(t).Publish("v3", static_cast<HostManifestFaults&>(t).V2Manifest());
     },
     false, "v3", "expected"},
    {"ManifestMissing", [](HostTest&) {}, false, "v9", "HTTP 404"},
};

TEST_P(HostManifestFaults, FailWithAReasonAndLeaveTheCacheAlone) {
    const ManifestFaultCase& c = GetParam();
    auto package = NewPackage();
    ExpectSucceeded(package->InitializeAsync(HostParameters()));
    // The fault is set up after the initialisation, so it can hit only the one request made below.
    // That request has a time-out of 1 s, well under the 4 s of the VersionStall row.
    c.arrange(*this);
    Ref<AssetOperation> op;
    if (c.versionStep)
        op = package->RequestPackageVersionAsync(true, 1);
    else
        op = package->UpdatePackageManifestAsync(c.version, true, 1);
    Await(op);
    EXPECT_EQ(op->Status(), EOperationStatus::Failed);
    EXPECT_NE(op->Error().find(c.error), std::string::npos) << op->Error();
    EXPECT_EQ(package->GetPackageVersion(), "v1");
    std::error_code ec;
    // With the error code, a missing folder gives an empty loop and not an exception. A Manifest
    // folder that does not exist is thus as good as an empty one.
    for (const auto& entry : std::filesystem::directory_iterator(Cache().ManifestDir(), ec))
        ADD_FAILURE() << "cache holds " << entry.path();
    ExpectCacheClean(v1.manifest);
}

// The row name becomes part of the test name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Table, HostManifestFaults, ::testing::ValuesIn(ManifestFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Download faults on the codes bundle (retries 3, no-bytes time-out 1 s).
struct DownloadFaultCase {
    const char* name;
    vorn::test::Fault fault;
    bool succeeds;
    // One try and three retries; a connection closed without an answer is re-sent once by the HTTP
    // client itself when it was a reused one.
    std::size_t maxRequests = 4;
};

class HostDownloadFaults : public HostTest, public ::testing::WithParamInterface<DownloadFaultCase> {};

// Three retries make four tries. With times = 3 the fourth request gets the file; with times = 4
// none does. The dropped connection may be re-sent once for each try, hence its limit of 4 * 2 = 8
// requests. The other rows keep the default of 4.
const DownloadFaultCase DownloadFaultCases[] = {
    {"FailsThreeTimesThenSucceeds", {.path = "/v2/codes_*", .times = 3, .status = 503}, true},
    {"FailsFourTimes", {.path = "/v2/codes_*", .times = 4, .status = 503}, false},
    {"WrongBytes", {.path = "/v2/codes_*", .wrongBytes = true}, false},
    {"Truncated", {.path = "/v2/codes_*", .truncateAt = 1000}, false},
    {"DroppedConnection", {.path = "/v2/codes_*", .drop = true}, false, 8},
    {"StallPastTheTimeOut", {.path = "/v2/codes_*", .stallSeconds = 4, .stallAfterBytes = 500}, false},
};

TEST_P(HostDownloadFaults, ReportEachFailedFileOnceAndNeverCacheWrongBytes) {
    const DownloadFaultCase& c = GetParam();
    auto package = HostAt("v2");
    // Added after HostAt, so the manifest update is not touched. The pattern names the codes file
    // only, which leaves texts and audio free to arrive.
    server->AddFault(c.fault);
    auto downloader = package->CreateResourceDownloader(10, 3, 1);
    std::vector<std::string> errors;
    downloader->OnDownloadErrorCallback = [&](const std::string& file, const std::string& error) {
        errors.push_back(file + ": " + error);
    };
    downloader->BeginDownload();
    Await(downloader, 60);
    const BundleInfo& codes = *v2.manifest.FindBundle("codes");
    if (c.succeeds) {
        EXPECT_EQ(downloader->Status(), EOperationStatus::Succeed) << downloader->Error();
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(std::filesystem::exists(Cache().BundlePath(codes)));
    } else {
        EXPECT_EQ(downloader->Status(), EOperationStatus::Failed);
        // Four failed tries are one report: the error callback runs when the file is given up, not
        // for each try.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
        EXPECT_EQ(errors[0].rfind(codes.file, 0), 0u) << errors[0];
        EXPECT_FALSE(std::filesystem::exists(Cache().BundlePath(codes)));
        // Three files were due, texts, codes and audio, and codes alone failed. One lost file does
        // not stop the others.
        EXPECT_EQ(downloader->CurrentDownloadCount(), 2) << "the other files still arrived";
    }
    // The lower limit shows that the retries really took place, the upper one that there were no
    // more than allowed.
    EXPECT_GE(server->CountRequests("/v2/codes_*"), 4u);
    EXPECT_LE(server->CountRequests("/v2/codes_*"), c.maxRequests);
    ExpectCacheClean(v2.manifest);
}

INSTANTIATE_TEST_SUITE_P(Table, HostDownloadFaults, ::testing::ValuesIn(DownloadFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, CancelingFromTheErrorCallbackEndsTheDownloadThere) {
    auto package = HostAt("v2");
    // Every bundle request fails and there are no retries, so all three files would report an
    // error. The count of 1 below shows that the cancellation cuts off the other two.
    server->AddFault({.path = "/v2/*", .status = 503});
    auto downloader = package->CreateResourceDownloader(10, 0, 1);
    int errors = 0, overs = 0;
    // The downloader is canceled from inside its own callback, so it must cope with being ended
    // while it is still reporting a file.
    downloader->OnDownloadErrorCallback = [&](const std::string&, const std::string&) {
        ++errors;
        downloader->CancelDownload();
    };
    downloader->OnDownloadOverCallback = [&](bool) { ++overs; };
    downloader->BeginDownload();
    Await(downloader, 20);
    EXPECT_EQ(downloader->Status(), EOperationStatus::Failed);
    EXPECT_EQ(downloader->Error(), "canceled");
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(overs, 0) << "no over callback after the cancellation";
    ExpectCacheClean(v2.manifest);
}

// Mid-transfer (a worker has written the stalled file's first bytes): once CancelDownload returns, with no
// frame in between, Temp/ is empty.
TEST_F(HostTest, ACanceledDownloadHasLeftNothingInTempWhenTheCancelReturns) {
    auto package = HostAt("v2");
    const BundleInfo& codes = *v2.manifest.FindBundle("codes");
    // The server pauses for 20 s after 500 bytes, and the downloader waits up to 30 s for the next
    // byte. The time-out therefore cannot end the transfer first; the cancellation does.
    server->AddFault({.path = "/v2/codes_*", .stallSeconds = 20, .stallAfterBytes = 500});
    auto downloader = package->CreateResourceDownloader(10, 0, 30);
    downloader->BeginDownload();
    // True once the temp file of the codes bundle, whose name starts with its hash, holds exactly
    // the 500 bytes sent before the pause. The error code covers the time before Temp/ exists.
    const auto partWritten = [&] {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(Cache().TempDir(), ec))
            if (entry.path().filename().string().starts_with(codes.sha256) && entry.file_size(ec) == 500) return true;
        return false;
    };
    ASSERT_TRUE(StepUntilReal(partWritten, 1.0f / 60, 20, std::chrono::milliseconds(1)));
    downloader->CancelDownload();
    EXPECT_TRUE(std::filesystem::is_empty(Cache().TempDir())) << "leftovers in Temp/";
    EXPECT_EQ(downloader->Status(), EOperationStatus::Failed);
    EXPECT_EQ(downloader->Error(), "canceled");
    ExpectCacheClean(v2.manifest);
}

TEST_F(HostTest, LeftoversOfAKilledDownloadAreDiscardedAndTheFileFetchedAgain) {
    auto package = HostAt("v2");
    const BundleInfo& codes = *v2.manifest.FindBundle("codes");
    // What a process killed mid-download leaves: a partial file in Temp/ (and nothing in Bundles/).
    const auto partial = Cache().TempPath(codes, "999-1");
    // 777 bytes that do not belong to the bundle. Were they taken as the start of the file, the
    // hash check after the download would fail.
    WriteFile(partial, RandomBytes(777, 9));
    WriteFile(Cache().TempDir() / "other.part", "x");

    AssetSystem::DestroyAll();
    AssetSystem::Initialize();
    auto again = NewPackage();
    ExpectSucceeded(again->InitializeAsync(HostParameters()));
    // Initialisation empties the whole folder, including other.part, whose name fits no bundle.
    EXPECT_TRUE(std::filesystem::is_empty(Cache().TempDir()));
    auto downloader = again->CreateResourceDownloader(10, 3, 10);
    EXPECT_EQ(downloader->TotalDownloadCount(), 3);
    downloader->BeginDownload();
    ExpectSucceeded(downloader);
    EXPECT_EQ(Sha256FileHex(Cache().BundlePath(codes)), codes.sha256);
    ExpectCacheClean(v2.manifest);

    // A damaged cache file of the right size is refused at load, dropped, fetched again, and the load
    // goes on with the checked bytes.
    WriteFile(Cache().BundlePath(codes), RandomBytes(codes.size, 11));
    server->ClearLog();
    auto load = again->LoadAssetAsync(Hotfix);
    ExpectSucceeded(load);
    // Exactly one request: the damaged file is noticed and replaced within the same load, without
    // a downloader.
    EXPECT_EQ(server->CountRequests("/v2/" + codes.file), 1u);
    EXPECT_EQ(Sha256FileHex(Cache().BundlePath(codes)), codes.sha256);
    EXPECT_TRUE(Logged(vorn::engine::LogType::Warning, codes.file + " does not match its manifest entry"));
    EXPECT_EQ(again->CreateResourceDownloader(10, 3, 10)->TotalDownloadCount(), 0);
    // The bundle has to leave memory first. Otherwise the next load would be answered by the
    // loaded bundle, and the file damaged below would not be read.
    load->ReleaseHandle();
    again->UnloadUnusedAssets();

    // Where it cannot be fetched again, the load fails naming the file.
    WriteFile(Cache().BundlePath(codes), RandomBytes(codes.size, 12));
    server->AddFault({.path = "/v2/" + codes.file, .status = 404});
    auto failed = again->LoadAssetAsync(Hotfix);
    Await(failed, 30);
    EXPECT_EQ(failed->Status(), EOperationStatus::Failed);
    EXPECT_NE(failed->Error().find(codes.file), std::string::npos) << failed->Error();
    // Passes only if the damaged file was removed although no replacement came, since the check
    // hashes every file in the bundle cache.
    ExpectCacheClean(v2.manifest);
}

// ---- web ----

TEST_F(HostTest, WebPlayFetchesBundlesIntoMemoryAndCachesThemUnlessSwitchedOff) {
    auto package = NewPackage();
    WebPlayModeParameters p;
    p.appDirectory = appDir;
    p.decryptionServices = decryption;
    p.remoteServices = MakeRef<TestRemote>(server->BaseUrl() + "/v2");
    ExpectSucceeded(package->InitializeAsync(p));
    ExpectSucceeded(package->UpdatePackageManifestAsync("v2", true, 10));
    // There is nothing to download ahead in this mode: bundles are fetched into memory when they
    // are loaded.
    EXPECT_EQ(package->CreateResourceDownloader()->TotalDownloadCount(), 0);
    // Each setting loads the same asset twice. With the cache on, the first load makes one request
    // and the second none. With it off, both make one, including the first after the switch, so
    // bytes cached in the earlier round must no longer be used.
    for (bool cacheOn : {true, false}) {
        AssetSystem::SetWebFileCacheEnabled(cacheOn);
        for (int i = 0; i < 2; ++i) {
            server->ClearLog();
            auto hello = package->LoadAssetAsync(Hello);
            ExpectSucceeded(hello);
            EXPECT_EQ(TextOf(hello), "hello v2");
            // The stored bytes it was loaded from stay at hand for a caller that checks them again: kept by the
            // loaded bundle, and once it is unloaded only by the web file cache.
            const auto stored = package->GetStoredBundle(Hello);
            EXPECT_EQ(stored.bytes->size(), stored.bundle.size);
            EXPECT_EQ(Sha256Hex(*stored.bytes), stored.bundle.sha256);
            hello->ReleaseHandle();
            package->UnloadUnusedAssets();
            if (cacheOn)
                EXPECT_EQ(package->GetStoredBundle(Hello).bytes, stored.bytes);
            else
                EXPECT_THROW(package->GetStoredBundle(Hello), InvalidOperationException);
            const std::size_t fetched = server->CountRequests("/v2/texts_*");
            EXPECT_EQ(fetched, (cacheOn && i == 1) ? 0u : 1u) << "cache " << cacheOn << " load " << i;
        }
    }
    // The setting belongs to AssetSystem and not to the package, so it is switched back on for
    // whatever runs next.
    AssetSystem::SetWebFileCacheEnabled(true);
    EXPECT_FALSE(std::filesystem::exists(dataDir / "Sandbox")) << "web play writes no files";
}

}  // namespace
}  // namespace vorn::assets::testing
