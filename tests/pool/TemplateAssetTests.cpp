// The template asset kind: its packing rule, its decoding as a dormant object tree, and synchronous loads.

#include "platform/assets/Manifest.h"
#include "platform/rt/Exception.h"
#include "tests/pool/PoolTestSupport.h"

namespace PoolTests {
namespace {

using namespace vorn;
using namespace vorn::assets;
using vorn::assets::testing::WriteFile;

// The fixture adds nothing to PoolTest; the helpers and sample locations used below come from the
// shared pool test support.
class TemplateAssetTest : public PoolTest {};

// The same location and name whether packed into a bundle or read loose.
TEST_F(TemplateAssetTest, LoadsAsADormantTreeFromABundleAndLoose) {
    // Each pass initialises the asset system anew, which is why the package is destroyed at the
    // end of the loop body and not after the loop.
    for (const bool simulated : {false, true}) {
        SCOPED_TRACE(simulated ? "simulated" : "offline");
        auto package = simulated ? InitSimulated() : InitOffline();
        auto handle = package->LoadAssetAsync<engine::SceneObject>(Coin);
        Await(handle);
        // An ASSERT returns from the whole test function, so a load that fails in one mode also
        // ends the passes still to come.
        ASSERT_EQ(handle->Status(), EOperationStatus::Succeed) << handle->Error();
        auto coin = handle->GetAssetObject<engine::SceneObject>();
        ASSERT_TRUE(coin);
        EXPECT_EQ(coin->Name(), "Coin");  // the description names none: the asset's name
        EXPECT_TRUE(coin->IsTemplate());
        EXPECT_FALSE(coin->GetScene());
        auto marker = coin->GetComponent<Marker>();
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->value, 3);
        EXPECT_EQ(coin->GetTransform()->LocalScale(), glm::vec3(2.0f));
        ASSERT_EQ(coin->GetTransform()->ChildCount(), 1);
        EXPECT_TRUE(Journal().empty()) << "a template never wakes";

        auto grunt = package->LoadAssetAsync<engine::SceneObject>(Enemy);
        Await(grunt);
        EXPECT_EQ(grunt->GetAssetObject<engine::SceneObject>()->Name(), "Grunt");  // named by its description

        // Unloading destroys the template like any other asset.
        handle->ReleaseHandle();
        // Both handles are released before the unload, since the unload takes only assets that
        // nothing uses any more.
        grunt->ReleaseHandle();
        package->UnloadUnusedAssets();
        // The variable coin is still in scope here and yet tests false: a reference held by the
        // caller does not keep the template alive, it only notices the destruction.
        EXPECT_FALSE(coin);
        AssetSystem::DestroyPackage("DefaultPackage");
    }
}

TEST_F(TemplateAssetTest, PackerRecordsTheKindAndNameInTheManifest) {
    const auto result = Pack(WriteContent());
    const AssetInfo* coin = result.manifest.FindAsset(Coin);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->type, AssetKind::Template);
    EXPECT_EQ(coin->name, "Coin");
    // The parsed manifest and its text are checked apart. The text pins the spelling of the kind
    // as it is stored, the same word that ParseAssetKind turns back into the kind further down.
    EXPECT_NE(result.manifestText.find("\"template\""), std::string::npos);
    EXPECT_EQ(result.manifest.FindAsset(Note)->type, AssetKind::Text);
}

TEST_F(TemplateAssetTest, PackerRefusesBrokenDescriptions) {
    std::string deep = R"({"name": "leaf"})";
    // Wraps the leaf 70 times, which gives 71 objects one inside the other and so passes the limit
    // of 64 named in the expected message.
    for (int i = 0; i < 70; ++i) deep = R"({"children": [)" + deep + "]}";
    const struct {
        const char* what;
        std::string text;
        // A part of the message, not all of it, so the wording around it may change freely.
        const char* expected;
    } cases[] = {
        {"not JSON", "{\"name\": ", "template"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"a member of the wrong type", R"({"active": 3})", "'active' has the wrong type"},
        {"a component without a type", R"({"components": [{"fields": {}}]})", "missing 'type'"},
        {"a vector of the wrong size", R"({"transform": {"position": [1, 2]}})", "needs 3 numbers"},
        {"objects nested too deep", deep, "deeper than 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The broken text takes the place of the coin's description; the other content stays
        // valid, so the error has to name that one file.
        const auto content = WriteContent(c.text);
        try {
            Pack(content);
            // Reached only if Pack returns. The try block stands in for EXPECT_THROW because the
            // message is inspected as well as the type.
            ADD_FAILURE() << "packed";
        } catch (const FormatException& e) {
            EXPECT_NE(e.Message().find("Pools/Coin.template.json"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.expected), std::string::npos) << e.Message();
        }
    }
}

TEST_F(TemplateAssetTest, BundleReaderChecksTemplatePayloads) {
    EXPECT_NO_THROW(CheckAssetPayload(AssetKind::Template, AsBytes(R"({"name": "x"})"), {}));
    // An empty array is valid JSON but no object, while the lone brace below is not JSON at all;
    // both end in the same exception type.
    EXPECT_THROW(CheckAssetPayload(AssetKind::Template, AsBytes("[]"), {}), FormatException);
    EXPECT_THROW(CheckAssetPayload(AssetKind::Template, AsBytes("{"), {}), FormatException);
    EXPECT_EQ(ParseAssetKind("template"), AssetKind::Template);
}

// ---- synchronous loads ----

TEST_F(TemplateAssetTest, SyncLoadIsDoneWhenItReturns) {
    auto package = InitOffline();
    auto handle = package->LoadAssetSync<engine::SceneObject>(Coin);
    ASSERT_TRUE(handle->IsDone());
    EXPECT_EQ(handle->Status(), EOperationStatus::Succeed) << handle->Error();
    EXPECT_TRUE(handle->GetAssetObject<engine::SceneObject>());
    // An asynchronous load under way is finished by it, and shares its asset.
    auto later = package->LoadAssetAsync<TextAsset>(Note);
    // The load must still be pending here, otherwise the check after the synchronous load would
    // prove nothing.
    ASSERT_FALSE(later->IsDone());
    auto now = AssetSystem::LoadAssetSync<TextAsset>(Note);
    // No step ran since the last check, so it was the synchronous call itself that brought the
    // older load to its end.
    ASSERT_TRUE(later->IsDone());
    EXPECT_EQ(later->GetAssetObject<TextAsset>(), now->GetAssetObject<TextAsset>());
    EXPECT_EQ(now->GetAssetObject<TextAsset>()->Text(), "not a template");
}

TEST_F(TemplateAssetTest, SyncLoadFailsAtOnceWhereItWouldWait) {
    auto package = InitHost();
    // Taken as a baseline before the failing loads, because the comparison below is for no change
    // and does not assume that nothing is running.
    const std::size_t running = AssetSystem::RunningOperationCount();
    const struct {
        const char* location;
        const char* expected;
    } cases[] = {
        {Far, "bundle far must be downloaded first"},
        {"Assets/Bundles/Pools/None.template.json", "holds no asset at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        auto handle = package->LoadAssetSync(c.location);
        // The handle is returned already done and carries the error; the failure is reported
        // through its status and not by an exception.
        ASSERT_TRUE(handle->IsDone());
        EXPECT_EQ(handle->Status(), EOperationStatus::Failed);
        EXPECT_NE(handle->Error().find(c.expected), std::string::npos) << handle->Error();
    }
    Step();
    EXPECT_EQ(AssetSystem::RunningOperationCount(), running) << "no download was started";
    // The built-in bundles load at once in the same mode.
    EXPECT_EQ(package->LoadAssetSync(Coin)->Status(), EOperationStatus::Succeed);

    // A package that was created but not initialised also answers with a failed handle, so callers
    // can treat this like any other failed load.
    auto fresh = AssetSystem::CreatePackage("Other");
    auto early = fresh->LoadAssetSync(Coin);
    EXPECT_EQ(early->Status(), EOperationStatus::Failed);
    EXPECT_NE(early->Error().find("not initialised"), std::string::npos) << early->Error();
}

}  // namespace
}  // namespace PoolTests
