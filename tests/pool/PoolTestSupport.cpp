/*
 * Sets up what a pooling test needs on disk and in the engine: a small app with two scenes, a
 * content folder with templates, and a package in one of three play modes. SetUp starts the asset
 * system before the pooling package, and TearDown stops them in the opposite order. InitOffline
 * and InitHost pack the content into the app folder before initialising, while InitSimulated
 * points at the loose files; all three end in InitDefaultPackage, which steps frames until the
 * operation is done. Markers on the copies write to one shared journal, emptied at both ends of a
 * test.
 */
#include "tests/pool/PoolTestSupport.h"

#include "platform/assets/PackageLayout.h"
#include "platform/rt/Module.h"

VORN_MODULE("Tests.Pool");
// The templates name the type as "PoolTests.Marker" and fill these two fields by the names given
// here, so a rename must be made in the JSON below as well.
VORN_TYPE(PoolTests::Marker).Field("label", &PoolTests::Marker::label).Field("value", &PoolTests::Marker::value);

namespace PoolTests {

using namespace vorn;
using namespace vorn::assets;
using vorn::assets::testing::WriteFile;

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

void Marker::Awake() { Journal().push_back(label + ":Awake"); }
void Marker::OnEnable() {
    // Taken at the moment of waking, so a test can tell whether a copy was placed before or after
    // it was enabled.
    enabledAt = GetSceneObject()->GetTransform()->Position();
    Journal().push_back(label + ":OnEnable");
}
void Marker::OnDisable() {
    Journal().push_back(label + ":OnDisable");
    // Runs after the journal entry, because the hook may call back into the pool and restore this
    // very copy.
    if (onDisable) onDisable();
}

namespace {

class NoRemote : public IRemoteServices {
public:
    std::string GetRemoteMainURL(const std::string& fileName) override { return "http://127.0.0.1:9/" + fileName; }
    std::string GetRemoteFallbackURL(const std::string& fileName) override { return GetRemoteMainURL(fileName); }
};

}  // namespace

void PoolTest::PrepareApp() {
    WriteAppFile("app.json", R"({"scenes": ["Start", "Next"]})");
    WriteAppFile("Scenes/Start.scene.json", R"({"objects": [{"name": "Stage"}]})");
    WriteAppFile("Scenes/Next.scene.json", R"({"objects": [{"name": "Stage2"}]})");
}

void PoolTest::SetUp() {
    Journal().clear();
    EngineFixture::SetUp();
    engine::SceneManager::LoadScene("Start");
    AssetSystem::Initialize(30);
    pool::PoolSystem::Initialize();
}

void PoolTest::TearDown() {
    pool::PoolSystem::Destroy();
    AssetSystem::DestroyAll();
    EngineFixture::TearDown();
    // Cleared last, so entries written by callbacks during the shutdown are dropped too.
    Journal().clear();
}

// An empty argument selects the default Coin template. That template has no "name", unlike Enemy
// with "Grunt", so a Coin copy gets its name from the file.
std::filesystem::path PoolTest::WriteContent(const std::string& coin) {
    contentDir = dataDir.parent_path() / "content";
    WriteFile(contentDir / "Pools/Coin.template.json", coin.empty() ? R"({"transform": {"scale": [2, 2, 2]},
                   "components": [{"type": "PoolTests.Marker", "fields": {"label": "coin", "value": 3}}],
                   "children": [{"name": "Shine", "transform": {"position": [0, 1, 0]}}]})"
                                                                    : coin);
    WriteFile(contentDir / "Pools/Enemy.template.json",
              R"({"name": "Grunt", "components": [{"type": "PoolTests.Marker", "fields": {"label": "enemy"}}]})");
    WriteFile(contentDir / "Texts/note.txt", "not a template");
    WriteFile(contentDir / "Far/Boss.template.json", R"({"components": []})");
    // Only "far" is not built in: its template is listed in the package but has to be downloaded
    // in host mode.
    WriteFile(contentDir / "package.json", R"({"bundles": [
        {"name": "pools", "include": ["Pools/**"], "builtin": true},
        {"name": "texts", "include": ["Texts/**"], "builtin": true},
        {"name": "far", "include": ["Far/**"], "builtin": false}]})");
    return contentDir;
}

pack::BuildResult PoolTest::Pack(const std::filesystem::path& content) {
    pack::BuildOptions options;
    options.contentDir = content;
    options.version = "v1";
    options.privateKey = keys.privateKey;
    // The built-in bundles go into the folder that the offline and host parameters later read as
    // appDirectory.
    options.builtinAppDir = appDir;
    return pack::BuildPackage(options);
}

// The ASSERT ends only this function, not the calling test, so callers still check the operation's
// status themselves.
void PoolTest::Await(const Ref<AssetOperation>& op, int maxFrames) {
    ASSERT_TRUE(StepUntil([&] { return op->IsDone(); }, maxFrames)) << "operation did not finish";
}

Ref<ResourcePackage> PoolTest::InitDefaultPackage(const InitializeParameters& parameters) {
    auto package = AssetSystem::CreatePackage("DefaultPackage");
    AssetSystem::SetDefaultPackage(package);
    auto init = package->InitializeAsync(parameters);
    Await(init);
    // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(init->Status(), EOperationStatus::Succeed) << init->Error();
    return package;
}

Ref<ResourcePackage> PoolTest::InitOffline() {
    Pack(WriteContent());
    OfflinePlayModeParameters p;
    p.appDirectory = appDir;
    p.dataDirectory = dataDir;
    return InitDefaultPackage(p);
}

Ref<ResourcePackage> PoolTest::InitSimulated() {
    WriteContent();
    EditorSimulateModeParameters p;
    p.simulateContentRoot = contentDir;
    return InitDefaultPackage(p);
}

Ref<ResourcePackage> PoolTest::InitHost() {
    Pack(WriteContent());
    HostPlayModeParameters p;
    p.appDirectory = appDir;
    p.dataDirectory = dataDir;
    p.remoteServices = MakeRef<NoRemote>();
    // Answers yes only for names in the packed file list, so the bundle of "far" counts as not
    // built in. The list is read from disk below, which is why Pack has to run first.
    struct AllBuiltin : IBuildinQueryServices {
        std::set<std::string> names;
        bool QueryStreamingAssets(const std::string&, const std::string& fileName) override {
            return names.contains(fileName);
        }
    };
    auto builtin = MakeRef<AllBuiltin>();
    for (auto& name : ParseBuiltinFileList(ReadFileText(BuiltinLayout::For(appDir).FileList())))
        builtin->names.insert(name);
    p.buildinQueryServices = builtin;
    return InitDefaultPackage(p);
}

}  // namespace PoolTests
