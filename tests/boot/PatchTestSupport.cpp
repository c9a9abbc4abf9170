#include "tests/boot/PatchTestSupport.h"

#include "kernel/AEvent.h"
#include "kernel/BaseAttribute.h"
#include "kernel/EttScene.h"

// StartKernel looks the module up by this name to register the window handler below; the two
// strings have to agree.
VORN_MODULE("Tests.Boot");

namespace VornBootTests {

using namespace vorn::assets;
using P = PatchEventDefine;
using U = UserEventDefine;
using S = SceneEventDefine;

// The patch window's part of CreatePatchWindow: opens the stand-in window.
class Event_CreateStandInWindow : public VornGame::AEvent<VornGame::Loader::EventType::CreatePatchWindow> {
    VORN_CLASS(Event_CreateStandInWindow, VornGame::AEvent<VornGame::Loader::EventType::CreatePatchWindow>)
protected:
    vorn::task::Task<> Run(Ref<VornGame::EttScene>, VornGame::Loader::EventType::CreatePatchWindow) override {
        // The counter reveals a second opening, which Current alone would hide because the new
        // window simply replaces the old one.
        ++StandInWindow::Opened();
        StandInWindow::Current() = vorn::MakeRef<StandInWindow>();
        co_return;
    }
};
VORN_TYPE(Event_CreateStandInWindow).Attr<VornGame::EventAttribute>(VornGame::SceneType::Process);

// Cuts a full name after its last dot: "A.B.PatchDone" gives "PatchDone". Without a dot rfind
// returns npos, npos + 1 wraps to 0 and the whole name is returned.
std::string ShortName(const Message& message) {
    const std::string full = message.GetType()->FullName();
    return full.substr(full.rfind('.') + 1);
}

namespace {

// The comma fold adds the same listener once per message type, from left to right.
template <class... M>
void ListenAll(vorn::bus::ListenerGroup& group, const vorn::bus::Listener& listener) {
    (group.AddListener<M>(listener), ...);
}

}  // namespace

void MessageRecorder::Listen() {
    // The Ref keeps a message readable after its dispatch has ended. The lambda holds this, so the
    // listeners must not outlive the recorder.
    auto record = [this](Message& m) { messages.push_back(Ref<Message>(&m)); };
    ListenAll<P::InitializeSuccess, P::InitializeFailed, P::PatchStatesChange, P::FoundUpdateFiles,
              P::DownloadProgressUpdate, P::PackageVersionUpdateFailed, P::PatchManifestUpdateFailed,
              P::WebFileDownloadFailed, P::PatchDone, S::LoadSceneProgressUpdate, S::ChangeToGameScene,
              U::UserTryInitialize, U::UserBeginDownloadWebFiles, U::UserTryUpdatePackageVersion,
              U::UserTryUpdatePatchManifest, U::UserTryDownloadWebFiles>(group_, record);
}

std::vector<std::string> MessageRecorder::Names() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(ShortName(*m));
    return out;
}

// WaitDoneOrFailure counts this list to notice that the flow has stopped. A new failure message
// must be added here, in the StandInWindow constructor and in PressOk, or a wait would run to its
// time limit.
std::vector<std::string> MessageRecorder::Failures() const {
    std::vector<std::string> out;
    for (const auto& m : messages) {
        const vorn::rt::Type* t = m->GetType();
        if (t == vorn::rt::TypeOf<P::InitializeFailed>() || t == vorn::rt::TypeOf<P::PackageVersionUpdateFailed>() ||
            t == vorn::rt::TypeOf<P::PatchManifestUpdateFailed>() || t == vorn::rt::TypeOf<P::WebFileDownloadFailed>())
            out.push_back(ShortName(*m));
    }
    return out;
}

StandInWindow::StandInWindow() {
    // The eleven listeners of the patch window, in its order.
    auto on = [this](Message& m) {
        seen.push_back(Ref<Message>(&m));
        const vorn::rt::Type* t = m.GetType();
        // A later failure replaces an earlier one, so PressOk answers the newest.
        if (t == vorn::rt::TypeOf<P::InitializeFailed>() || t == vorn::rt::TypeOf<P::PackageVersionUpdateFailed>() ||
            t == vorn::rt::TypeOf<P::PatchManifestUpdateFailed>() || t == vorn::rt::TypeOf<P::WebFileDownloadFailed>())
            lastFailure = Ref<Message>(&m);
    };
    // The same types as the recorder's, less the five user events: 11 of 16.
    ListenAll<P::InitializeSuccess, P::InitializeFailed, P::PatchStatesChange, P::FoundUpdateFiles,
              P::DownloadProgressUpdate, P::PackageVersionUpdateFailed, P::PatchManifestUpdateFailed,
              P::WebFileDownloadFailed, P::PatchDone, S::LoadSceneProgressUpdate, S::ChangeToGameScene>(group, on);
}

void StandInWindow::PressOk() {
    // In a helper, ASSERT_TRUE returns from the helper alone; the calling test goes on with the
    // failure noted.
    ASSERT_TRUE(lastFailure) << "no message box is open";
    const vorn::rt::Type* t = lastFailure->GetType();
    // Cleared before sending: if the retry fails during the send, the new failure is stored and
    // must not be wiped afterwards. The type is read first because the reset may drop the last
    // reference.
    lastFailure.Reset();
    if (t == vorn::rt::TypeOf<P::InitializeFailed>())
        U::UserTryInitialize::SendEventMessage();
    else if (t == vorn::rt::TypeOf<P::PackageVersionUpdateFailed>())
        U::UserTryUpdatePackageVersion::SendEventMessage();
    else if (t == vorn::rt::TypeOf<P::PatchManifestUpdateFailed>())
        U::UserTryUpdatePatchManifest::SendEventMessage();
    else
        U::UserTryDownloadWebFiles::SendEventMessage();
}

// Returned by reference so that the event handler can put a new window in and the fixture can
// empty it. The static outlives a single test.
Ref<StandInWindow>& StandInWindow::Current() {
    static Ref<StandInWindow> window;
    return window;
}

int& StandInWindow::Opened() {
    static int opened = 0;
    return opened;
}

// ---- content ----

fs::path PatchFixture::WriteContent(int version) {
    const fs::path dir = work.Path() / ("content" + std::to_string(version));
    // The same version can be built twice in one test, so files of an earlier build are removed
    // first.
    fs::remove_all(dir);
    nlohmann::json bundles = nlohmann::json::array();
    // Version 2 has five bundles, two of them built in. The tests' figure of 4 downloads is these
    // five less the unchanged base.
    bundles.push_back({{"name", "base"}, {"include", {"Base/**"}}, {"scramble", "offset"}, {"builtin", true}});
    bundles.push_back({{"name", "mod"}, {"include", {"Mod/**"}}, {"scramble", "stream"}, {"builtin", true}});
    bundles.push_back({{"name", "b1"}, {"include", {"B1/**"}}, {"scramble", "stream"}, {"builtin", false}});
    bundles.push_back({{"name", "b2"}, {"include", {"B2/**"}}, {"scramble", "none"}, {"builtin", false}});
    WriteText(dir / "Base/base.txt", "the same in every version");
    // Changed once, by version 2.
    WriteText(dir / "Mod/mod.txt", version == 1 ? "mod of version 1" : "mod of version 2");
    // The arguments do not depend on the version, so b1 and b2 keep their bytes and hashes. The
    // run against version 3 downloads nothing because of that.
    WriteBytes(dir / "B1/b1.bytes", RandomBytes(64 * 1024, 1));
    WriteBytes(dir / "B2/b2.bytes", RandomBytes(48 * 1024, 2));
    // b3 exists in version 2 alone, which gives the move to version 3 one cached file to clean up.
    if (version == 2) {
        bundles.push_back({{"name", "b3"}, {"include", {"B3/**"}}, {"scramble", "none"}, {"builtin", false}});
        WriteBytes(dir / "B3/b3.bytes", RandomBytes(32 * 1024, 3));
    }
    nlohmann::json package = {
        {"package", "DefaultPackage"}, {"locationPrefix", "Assets/Bundles"}, {"bundles", bundles}};
    WriteText(dir / "package.json", package.dump(1));
    return dir;
}

vorn::pack::BuildResult PatchFixture::Build(int version, const fs::path& builtinAppDir, const fs::path& deliveryDir) {
    vorn::pack::BuildOptions options;
    options.contentDir = WriteContent(version);
    options.version = std::to_string(version);
    options.privateKey = keys.privateKey;
    options.builtinAppDir = builtinAppDir;
    options.deliveryDir = deliveryDir;
    vorn::pack::BuildResult result = vorn::pack::BuildPackage(options);
    // Hashes pile up over all builds of a test, so ExpectCacheValid also accepts bundles cached
    // from an earlier version.
    for (const auto& b : result.manifest.bundles) knownHashes.insert(b.sha256);
    return result;
}

// Empties the delivery folder first, so nothing of the previous version can still be served. v2 is
// left unchanged.
void PatchFixture::Publish(int version) {
    fs::remove_all(Delivery());
    Build(version, {}, Delivery());
}

void PatchFixture::PrepareApp() {
    // With writeBuiltin off, version 1 is still built and its hashes are noted, but the
    // application folder gets no package.
    v1 = Build(1, writeBuiltin ? appDir : fs::path(), {});
    v2 = Build(2, {}, Delivery());
    vorn::test::FaultServer::Options options;
    options.root = serverRoot.Path();
    server = std::make_unique<vorn::test::FaultServer>(options);
    // The server is started before the setting is written, because the setting carries its
    // address.
    server->Start();
    nlohmann::json setting = {{"type", "VornGame.Loader.GlobalSetting"},
                              {"fields",
                               {{"playMode", "Host"},
                                {"useBuildinAssets", false},
                                {"useLocalCdn", false},
                                {"cdnUrl", server->BaseUrl()},
                                {"isEnglish", true}}}};
    WriteAppFile("Resources/GlobalSetting.asset.json", setting.dump(1));
}

void PatchFixture::SetUp() {
    EngineFixture::SetUp();
    // Version, platform and time-out are in place before StartKernel creates the flow.
    vorn::engine::Application::SetVersion(AppVersion);
    vorn::engine::Application::SetPlatform(vorn::engine::RuntimePlatform::LinuxPlayer);
    VornGame::Loader::PatchFlow::SetTimeoutForTests(60);
    StartKernel();
}

// Goes from the users to what they use: listeners and window, then the world with the flow, then
// assets and the HTTP client, and the server last. The time-out is put back because a test may
// have shortened it for the whole process. server is null if PrepareApp did not get that far.
void PatchFixture::TearDown() {
    recorder.Stop();
    StandInWindow::Current().Reset();
    StandInWindow::Opened() = 0;
    VornGame::World::Close();
    vorn::assets::AssetSystem::DestroyAll();
    vorn::http::Client::Shutdown();
    VornGame::Loader::PatchFlow::SetTimeoutForTests(60);
    if (server) server->Stop();
    EngineFixture::TearDown();
}

void PatchFixture::StartKernel() {
    using namespace VornGame;
    StandInWindow::Current().Reset();
    StandInWindow::Opened() = 0;
    KernelStartup::AddSingletons();
    // The framework's kernel types and this suite's window handler; not the real patch window.
    EventSystem::TypeMap types;
    for (const char* name : {"VornGame.Core", "Tests.Boot"}) {
        const vorn::rt::Module* module = vorn::rt::FindModule(name);
        ASSERT_NE(module, nullptr) << name;
        // If both modules had a type of the same full name, the one from Tests.Boot would win, as
        // it comes second.
        for (const vorn::rt::Type* t : module->Types()) types.insert_or_assign(t->FullName(), t);
    }
    EventSystem::Instance()->Add(types);
    vorn::assets::AssetSystem::Initialize(30);
    // Each start creates a new flow, so a pointer to the old one must not be kept across Restart.
    flow = World::AddSingleton<Loader::PatchFlow>();
    // Without Stop, a further start would record each message twice; Clear makes the failure count
    // begin at zero again.
    recorder.Stop();
    recorder.Clear();
    recorder.Listen();
}

// Application files, data folder and server stay as they are, so the next run meets the cache the
// last one left.
void PatchFixture::Restart() {
    recorder.Stop();
    // A new start of the kernel on the same engine.
    VornGame::World::Close();
    vorn::assets::AssetSystem::DestroyAll();
    vorn::http::Client::Shutdown();
    StartKernel();
}

bool PatchFixture::RunUntil(const std::function<bool()>& done, double seconds) {
    return StepUntilReal(done, 1.0f / 60.0f, seconds);
}

// True means done or failed again, not success. The comparison is strict: after one known failure
// pass 1, and a second one is needed to end the wait.
bool PatchFixture::WaitDoneOrFailure(std::size_t failuresBefore) {
    return RunUntil([&] { return flow->isDone || recorder.Failures().size() > failuresBefore; });
}

bool PatchFixture::RunFlow() {
    vorn::task::Task<> run = flow->Run();
    // Two waits: the completed task of Run does not yet mean that patching has ended, so the
    // messages are awaited as well.
    if (!RunUntil([&] { return run.IsCompleted(); })) return false;
    run.GetResult();
    return WaitDoneOrFailure();
}

std::set<std::string> PatchFixture::CachedBundles() const {
    std::set<std::string> out;
    std::error_code ec;
    // With the error code, a missing folder yields an empty set and no exception.
    for (const auto& entry : fs::directory_iterator(Cache().BundlesDir(), ec)) out.insert(entry.path().filename());
    return out;
}

void PatchFixture::ExpectCacheValid() {
    const CacheLayout cache = Cache();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dataDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Folders are skipped, so empty ones are accepted anywhere.
        if (!it->is_regular_file()) continue;
        const fs::path path = it->path();
        const std::string name = path.filename();
        if (path.parent_path() == cache.ManifestDir()) {
            EXPECT_EQ(name.rfind("DefaultPackage", 0), 0u) << path;
            const std::string suffix = ".manifest";
            if (name.size() > suffix.size() && name.ends_with(suffix)) {
                // "DefaultPackage" has 14 characters and one separator follows, so the version
                // starts at 15. For version "2" the name has 25 characters: 25 - 15 - 9 for
                // ".manifest" leaves 1.
                const std::string version = name.substr(15, name.size() - 15 - suffix.size());
                EXPECT_NO_THROW(
                    LoadVerifiedPackageFiles(cache.ManifestDir(), "DefaultPackage", keys.publicKey, version))
                    << "unverified manifest in the cache: " << path;
            }
        } else if (path.parent_path() == cache.BundlesDir()) {
            // The stem is the hash the file claims. The first check finds damaged bytes; the
            // second finds intact bytes that no build of this test produced.
            const std::string stem = path.stem();
            EXPECT_EQ(Sha256FileHex(path), stem) << "cached bundle with other bytes than its name: " << path;
            EXPECT_TRUE(knownHashes.count(stem)) << "cached bundle no build made: " << path;
        } else if (path != cache.LockFile()) {
            // Also reached by a temp file left behind under dataDir, so an interrupted download
            // has to be cleared away by the next run.
            ADD_FAILURE() << "unexpected file in the data folder: " << path;
        }
    }
    // Names a hostile manifest could aim at.
    for (const fs::path& root : {appDir.parent_path(), work.Path(), serverRoot.Path()}) {
        // Constructing the iterator sets ec anew, so an error under one root does not end the walk
        // of the next.
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            EXPECT_EQ(it->path().filename().string().find("evil"), std::string::npos) << it->path();
    }
}

// Hash and signature are both made from the given text, so the three files agree whatever it says.
// A foreign signer therefore passes the hash and fails at the signature alone. The line breaks
// belong to the files, not to the signed bytes.
void PatchFixture::PublishManifestText(const std::string& version, const std::string& text,
                                       const std::array<std::uint8_t, 32>& signer) {
    WriteText(Delivery() / ManifestFileName("DefaultPackage", version), text);
    WriteText(Delivery() / HashFileName("DefaultPackage", version), Sha256Hex(AsBytes(text)) + "\n");
    WriteText(Delivery() / SignatureFileName("DefaultPackage", version),
              ToHex(Ed25519Sign(signer, AsBytes(text))) + "\n");
}

}  // namespace VornBootTests
