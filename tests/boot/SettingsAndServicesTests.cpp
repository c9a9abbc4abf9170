// The build settings asset, the delivery address rule and the asset-system hooks.

#include <gtest/gtest.h>

#include <fstream>

#include "boot/AssetServices.h"
#include "boot/GlobalSetting.h"
#include "boot/PatchFlow.h"
#include "platform/assets/Scramble.h"
#include "platform/engine/Application.h"
#include "platform/engine/Object.h"
#include "platform/rt/Exception.h"
#include "services/Define.h"
#include "tests/boot/PatchTestSupport.h"
#include "tests/common/EngineFixture.h"

namespace VornGame::Loader {
// Lets the test read the address rule directly, without running the patch flow or contacting a
// server.
struct PatchFlowTestAccess {
    static std::string GetHostServerURL(const PatchFlow& flow) { return flow.GetHostServerURL(); }
};
}  // namespace VornGame::Loader

namespace VornBootTests {
namespace {

using namespace vorn::assets;
using vorn::engine::Application;
using vorn::engine::RuntimePlatform;
using VornGame::Loader::AssetPlayMode;
using VornGame::Loader::GlobalSetting;

class BuildSettings : public vorn::test::EngineFixture {
protected:
    // The values are chosen so that a successful load can be told from an object left unfilled,
    // and the play mode is given by its enum name. The tests below change the loaded object, not
    // this resource.
    void PrepareApp() override {
        WriteAppFile("Resources/GlobalSetting.asset.json", R"({"type": "VornGame.Loader.GlobalSetting", "fields": {
            "playMode": "Web", "useBuildinAssets": true, "useLocalCdn": false,
            "cdnUrl": "https://cdn.example.com/game", "isEnglish": true}})");
    }
    void TearDown() override {
        // IsEditor is static and the address test changes it. Resetting it here also covers a test
        // that stops early, so the next one does not start in editor mode.
        VornGame::Core::Define::IsEditor = false;
        EngineFixture::TearDown();
    }
};

TEST_F(BuildSettings, GlobalSettingIsFilledFromTheBuiltinResourceAndLoadedOnce) {
    Ref<GlobalSetting> setting = GlobalSetting::Instance();
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->playMode, AssetPlayMode::Web);
    EXPECT_TRUE(setting->useBuildinAssets);
    EXPECT_EQ(setting->cdnUrl, "https://cdn.example.com/game");
    EXPECT_TRUE(setting->isEnglish);
    // The same pointer on the second call shows that the instance is kept and not built anew from
    // the resource.
    EXPECT_EQ(GlobalSetting::Instance().Get(), setting.Get());

    EXPECT_EQ(setting->CDNUrl(), "https://cdn.example.com/game");
    // The local switch wins over the configured address and does not depend on it, which is why
    // cdnUrl is emptied as well.
    setting->useLocalCdn = true;
    setting->cdnUrl.clear();
    EXPECT_EQ(setting->CDNUrl(), "http://127.0.0.1:8080");
}

// The reference in first keeps the destroyed object's memory in use, so the new instance cannot
// land at the same address and the pointer comparison stays meaningful.
TEST_F(BuildSettings, DestroyedGlobalSettingIsLoadedAgain) {
    Ref<GlobalSetting> first = GlobalSetting::Instance();
    ASSERT_TRUE(first);
    vorn::engine::Object::DestroyImmediate(first);
    Ref<GlobalSetting> second = GlobalSetting::Instance();
    ASSERT_TRUE(second) << "the built-in resources answer none for an asset destroyed once";
    EXPECT_NE(second.Get(), first.Get());
    EXPECT_EQ(second->playMode, AssetPlayMode::Web);
}

struct AddressCase {
    RuntimePlatform platform;
    bool editor;
    bool localCdn;
    const char* expected;
};

// The local server is used when either the editor flag or the local setting is on. The last part
// of the path is "v" plus the version, or "simulate" in the editor. Android differs in both
// respects: it takes the bare version, 1.2.0, and keeps it in the editor too. Windows and Linux
// share the pc folder.
TEST_F(BuildSettings, DeliveryAddressFollowsPlatformEditorAndLocalServer) {
    const AddressCase cases[] = {
        {RuntimePlatform::Android, false, false, "https://cdn.example.com/game/cdn/google/android/1.2.0"},
        {RuntimePlatform::IPhonePlayer, false, false, "https://cdn.example.com/game/cdn/google/iphone/v1.2.0"},
        {RuntimePlatform::WebGLPlayer, false, false, "https://cdn.example.com/game/cdn/google/webgl/v1.2.0"},
        {RuntimePlatform::LinuxPlayer, false, false, "https://cdn.example.com/game/cdn/google/pc/v1.2.0"},
        {RuntimePlatform::WindowsPlayer, false, true, "http://127.0.0.1:8080/cdn/google/pc/v1.2.0"},
        {RuntimePlatform::LinuxPlayer, true, false, "http://127.0.0.1:8080/cdn/google/pc/simulate"},
        {RuntimePlatform::Android, true, false, "http://127.0.0.1:8080/cdn/google/android/1.2.0"},
        {RuntimePlatform::IPhonePlayer, true, true, "http://127.0.0.1:8080/cdn/google/iphone/simulate"},
    };
    // Only constructed, never started. The address is worked out from the global state at the time
    // of the call.
    VornGame::Loader::PatchFlow flow;
    Application::SetVersion("1.2.0");
    for (const AddressCase& c : cases) {
        // All three inputs are set for every row, so no row depends on what the one before it left
        // behind.
        Application::SetPlatform(c.platform);
        VornGame::Core::Define::IsEditor = c.editor;
        GlobalSetting::Instance()->useLocalCdn = c.localCdn;
        EXPECT_EQ(VornGame::Loader::PatchFlowTestAccess::GetHostServerURL(flow), c.expected)
            << vorn::rt::EnumName(c.platform) << " editor=" << c.editor << " local=" << c.localCdn;
    }
}

TEST_F(BuildSettings, QueryAndAddressHooks) {
    VornGame::Loader::RemoteServices remote("http://h/base", "http://h/base");
    EXPECT_EQ(remote.GetRemoteMainURL("f.bundle"), "http://h/base/f.bundle");
    EXPECT_EQ(remote.GetRemoteFallbackURL("f.bundle"), "http://h/base/f.bundle");
    // Base and name are joined with one slash and nothing is normalised, so a base that already
    // ends in a slash yields two. Callers have to pass it without one.
    EXPECT_EQ(VornGame::Loader::RemoteServices("http://h/", "").GetRemoteMainURL("f"), "http://h//f");

    VornGame::Loader::DefaultDeliveryQueryServices delivery;
    EXPECT_FALSE(delivery.QueryDeliveryFiles("", ""));
    EXPECT_FALSE(delivery.QueryDeliveryFiles("DefaultPackage", "a.bundle"));
    // The query above answers false for these same arguments, so a caller that asks first never
    // gets here.
    EXPECT_THROW(delivery.GetDeliveryFileInfo("DefaultPackage", "a.bundle"), vorn::NotImplementedException);

    VornGame::Loader::GameDecryptionServices decryption;
    EXPECT_THROW(decryption.LoadFromMemory({"b", "/nowhere"}), vorn::NotImplementedException);
    EXPECT_EQ(decryption.GetManagedReadBufferSize(), 1024u);
    // The offset comes from the content keys alone. The path does not exist and is not opened,
    // whereas the stream variant below opens its file and throws when it is missing.
    EXPECT_EQ(decryption.LoadFromFileOffset({"b", "/nowhere"}), ContentKeys{}.fileOffset);
    EXPECT_THROW(decryption.LoadFromStream({"b", (appDir / "missing.bundle").string()}), vorn::IOException);

    // useBuildinAssets is set: every file counts as built in, even one the application lacks.
    GameQueryServices query;
    EXPECT_TRUE(query.QueryStreamingAssets("DefaultPackage", "not_shipped.bundle"));
    GlobalSetting::Instance()->useBuildinAssets = false;
    EXPECT_FALSE(query.QueryStreamingAssets("DefaultPackage", "not_shipped.bundle"));
}

TEST_F(BuildSettings, BuiltinFileListNamesTheShippedFiles) {
    WriteAppFile("BuiltinFiles/DefaultPackage/BuiltinFiles.json",
                 BuiltinFileListJson("DefaultPackage", {"base_0123abcd.bundle"}));
    // With the flag left on, every file would count as built in and the second expectation below
    // could not hold.
    GlobalSetting::Instance()->useBuildinAssets = false;
    GameQueryServices query;
    // Matched by file name only: the list was written for DefaultPackage, yet another package name
    // gets the same answer.
    EXPECT_TRUE(query.QueryStreamingAssets("AnyPackage", "base_0123abcd.bundle"));
    EXPECT_FALSE(query.QueryStreamingAssets("DefaultPackage", "other_0123abcd.bundle"));
}

// ---- BundleStream ----

class BundleStreamTest : public ::testing::Test {
protected:
    // The fixed seed gives the same bytes on every run. The plain bytes are kept for comparison,
    // and only the scrambled form reaches the disk.
    void SetUp() override {
        plain = RandomBytes(2500, 5);
        const Bytes stored = EncodeStoredBundle(plain, ScrambleMode::Stream, ContentKeys{});
        file = folder.Path() / "stored.bundle";
        WriteBytes(file, stored);
    }
    TempFolder folder;
    Bytes plain;
    fs::path file;
};

TEST_F(BundleStreamTest, ReadsScrambledFileBackThroughTheEngineBuffer) {
    VornGame::Loader::GameDecryptionServices decryption;
    auto stream = decryption.LoadFromStream({"b", file.string()});
    Bytes out;
    std::vector<std::uint8_t> buffer(decryption.GetManagedReadBufferSize());
    // 2500 bytes through a 1024-byte buffer arrive as 1024, 1024 and 452, and then 0 ends the
    // loop. Only the first n bytes are appended, because after the short read the rest of the
    // buffer still holds data from the previous round.
    for (std::size_t n; (n = stream->Read(buffer, 0, buffer.size())) > 0;)
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(out, plain);
    EXPECT_EQ(BundleStream::KEY(), ContentKeys::DefaultBundleKey);
}

TEST_F(BundleStreamTest, UnscramblesOnlyTheBytesItRead) {
    BundleStream stream(file, FileMode::Open);
    // The fill value marks untouched bytes. A read of 20 bytes at offset 10 may change indices 10
    // to 29 only; unscrambling the whole array would alter the markers on either side.
    std::vector<std::uint8_t> array(64, 0x5A);
    // At a non-zero offset: the bytes before it and after the read stay as they were.
    ASSERT_EQ(stream.Read(array, 10, 20), 20u);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(array[i], 0x5A) << i;
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(array[10 + i], plain[i]) << i;
    for (std::size_t i = 30; i < 64; ++i) EXPECT_EQ(array[i], 0x5A) << i;

    // At the end of the file: fewer bytes than asked, the rest of the array untouched.
    stream.Seek(plain.size() - 5);
    std::vector<std::uint8_t> tail(16, 0x11);
    ASSERT_EQ(stream.Read(tail, 0, tail.size()), 5u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 5, plain.end() - 5));
    for (std::size_t i = 5; i < tail.size(); ++i) EXPECT_EQ(tail[i], 0x11) << i;
    // A read at the end returns 0 and must not unscramble anything left in the array.
    EXPECT_EQ(stream.Read(tail, 0, tail.size()), 0u);
    for (std::size_t i = 5; i < tail.size(); ++i) EXPECT_EQ(tail[i], 0x11) << i;
}

TEST_F(BundleStreamTest, KeyComesFromTheContentKeysSetting) {
    // The second value is the file offset, which LoadFromFileOffset must return below.
    const ContentKeys custom{0x3C, 128};
    const Bytes stored = EncodeStoredBundle(plain, ScrambleMode::Stream, custom);
    WriteBytes(file, stored);
    // The keys are shared static state that the stream reads too, so they must be set before it is
    // used and must match those the file was encoded with.
    VornGame::Loader::GameDecryptionServices::SetContentKeys(custom);
    VornGame::Loader::GameDecryptionServices decryption;
    EXPECT_EQ(decryption.LoadFromFileOffset({"b", file.string()}), 128u);
    BundleStream stream(file, FileMode::Open, FileAccess::Read, FileShare::Read);
    std::vector<std::uint8_t> buffer(plain.size());
    const std::size_t n = stream.Read(buffer, 0, buffer.size());
    // Restored before the assertions, because a failing ASSERT leaves the test at once and the
    // custom keys would then carry over into later tests.
    VornGame::Loader::GameDecryptionServices::SetContentKeys(ContentKeys{});
    ASSERT_EQ(n, plain.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), plain);
}

}  // namespace
}  // namespace VornBootTests
