#pragma once
// Fixture of the asset-system tests: a stepping engine, a content folder built into a built-in package
// (v1) and a delivery folder (v2) served by the fault server, and the hooks the application would give.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/assets/AssetSystem.h"
#include "platform/assets/Hashing.h"
#include "platform/assets/PackageLayout.h"
#include "platform/assets/Scramble.h"
#include "platform/engine/SettingsAsset.h"
#include "platform/http/Request.h"
#include "tests/assets/AssetTestSupport.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/FaultServer.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace AssetTests {

class DemoSettings : public vorn::engine::SettingsAsset {
    VORN_CLASS(DemoSettings, vorn::engine::SettingsAsset)
public:
    int level = 0;
    std::string title;
    bool enabled = false;
};

}  // namespace AssetTests

namespace vorn::assets::testing {

// The stream the application's decryption hook hands back: undoes the XOR on every buffer it fills.
class XorStream : public FileStream {
public:
    XorStream(const std::filesystem::path& path, std::uint8_t key)
        : FileStream(path, FileMode::Open, FileAccess::Read, FileShare::Read), key_(key) {}
    std::size_t Read(std::span<std::uint8_t> array, std::size_t offset, std::size_t count) override {
        const std::size_t n = FileStream::Read(array, offset, count);
        for (auto& b : array) b ^= key_;
        return n;
    }

private:
    std::uint8_t key_;
};

class TestDecryption : public IDecryptionServices {
public:
    std::uint64_t LoadFromFileOffset(const DecryptFileInfo&) override { return ContentKeys::DefaultFileOffset; }
    Bytes LoadFromMemory(const DecryptFileInfo&) override { throw NotImplementedException("LoadFromMemory"); }
    std::unique_ptr<FileStream> LoadFromStream(const DecryptFileInfo& info) override {
        ++streams;
        return std::make_unique<XorStream>(info.fileLoadPath, ContentKeys::DefaultBundleKey);
    }
    std::uint32_t GetManagedReadBufferSize() override { return 1024; }
    int streams = 0;
};

class TestRemote : public IRemoteServices {
public:
    explicit TestRemote(std::string base) : base_(std::move(base)) {}
    std::string GetRemoteMainURL(const std::string& fileName) override { return base_ + "/" + fileName; }
    std::string GetRemoteFallbackURL(const std::string& fileName) override { return base_ + "/" + fileName; }

private:
    std::string base_;
};

// Built in: the names of the built-in file list.
class TestBuiltinQuery : public IBuildinQueryServices {
public:
    explicit TestBuiltinQuery(const std::filesystem::path& fileList) {
        if (std::filesystem::exists(fileList))
            for (auto& name : ParseBuiltinFileList(ReadFileText(fileList))) names_.insert(name);
    }
    bool QueryStreamingAssets(const std::string&, const std::string& fileName) override {
        return names_.contains(fileName);
    }

private:
    std::set<std::string> names_;
};

class AssetSystemTest : public vorn::test::EngineFixture {
public:
    static constexpr const char* Package = "DefaultPackage";

    void SetUp() override {
        EngineFixture::SetUp();
        keys_ = GenerateEd25519KeyPair();
        AssetSystem::Initialize(30);
    }
    void TearDown() override {
        AssetSystem::DestroyAll();
        // Idle keep-alive connections would hold the server's threads.
        http::Client::Shutdown();
        if (server) server->Stop();
        server.reset();
        EngineFixture::TearDown();
    }

    // A content folder: texts (offset-scrambled), ui = atlas + texture + skeleton + settings (plain,
    // depends on texts), codes and audio (stream-scrambled). `hello` is the text of Texts/hello.txt.
    void WriteContent(const std::filesystem::path& dir, const std::string& hello, bool allBuiltin) {
        const auto fixtures = std::filesystem::path(VORN_FIXTURES_DIR) / "content";
        WriteFile(dir / "Texts/hello.txt", hello);
        WriteFile(dir / "Texts/world.txt", "world");
        std::filesystem::create_directories(dir / "UI");
        std::filesystem::create_directories(dir / "Audio");
        std::filesystem::create_directories(dir / "Spine");
        for (const char* f :
             {"UI/Common.png", "UI/Common.atlas.json", "UI/Icon.png", "Audio/click.wav", "Spine/hero.skel"})
            std::filesystem::copy_file(fixtures / f, dir / f, std::filesystem::copy_options::overwrite_existing);
        WriteFile(dir / "UI/Demo.asset",
                  R"({"type": "AssetTests.DemoSettings", "fields": {"level": 7, "title": "demo", "enabled": true}})");
        WriteFile(dir / "Codes/VornGame.Hotfix.dll.bytes", RandomBytes(40000, 3));
        WriteFile(dir / "Codes/Other.dll.bytes", RandomBytes(3000, 4));
        const std::string b = allBuiltin ? "true" : "false";
        WriteFile(dir / "package.json", R"({"package": "DefaultPackage", "locationPrefix": "Assets/Bundles",
          "bundles": [
            {"name": "codes", "include": ["Codes/**"], "scramble": "stream", "builtin": )" +
                                            b + R"(},
            {"name": "texts", "include": ["Texts/**"], "scramble": "offset", "builtin": true},
            {"name": "ui", "include": ["UI/**", "Spine/**"], "scramble": "none", "builtin": true,
             "dependencies": ["texts"]},
            {"name": "audio", "include": ["Audio/*.wav"], "scramble": "stream", "builtin": )" +
                                            b + R"(}]})");
    }

    pack::BuildResult Build(const std::string& version, const std::string& hello, bool allBuiltin, bool builtin,
                            bool delivery) {
        const auto content = dataDir.parent_path() / ("content-" + version);
        WriteContent(content, hello, allBuiltin);
        pack::BuildOptions options;
        options.contentDir = content;
        options.version = version;
        options.privateKey = keys_.privateKey;
        if (builtin) options.builtinAppDir = appDir;
        if (delivery) options.deliveryDir = DeliveryDir(version);
        return pack::BuildPackage(options);
    }

    std::filesystem::path ServerRoot() const { return dataDir.parent_path() / "cdn"; }
    std::filesystem::path DeliveryDir(const std::string& version) const { return ServerRoot() / version; }

    void StartServer() {
        server =
            std::make_unique<vorn::test::FaultServer>(vorn::test::FaultServer::Options{ServerRoot(), 0, 64, nullptr});
        server->Start();
    }

    // Signs and publishes arbitrary manifest bytes as `version` in the v2 delivery folder (for manifests the
    // packer would refuse).
    void PublishManifest(const std::string& version, const std::string& manifestText) {
        const auto dir = DeliveryDir("v2");
        WriteFile(dir / ManifestFileName(Package, version), manifestText);
        WriteFile(dir / HashFileName(Package, version), Sha256Hex(AsBytes(manifestText)) + "\n");
        WriteFile(dir / SignatureFileName(Package, version),
                  ToHex(Ed25519Sign(keys_.privateKey, AsBytes(manifestText))) + "\n");
    }

    HostPlayModeParameters HostParameters(const std::string& version = "v2") {
        HostPlayModeParameters p;
        p.appDirectory = appDir;
        p.dataDirectory = dataDir;
        p.decryptionServices = decryption;
        p.buildinQueryServices = MakeRef<TestBuiltinQuery>(BuiltinLayout::For(appDir).FileList());
        p.remoteServices = MakeRef<TestRemote>(server->BaseUrl() + "/" + version);
        return p;
    }

    Ref<ResourcePackage> NewPackage() {
        auto package = AssetSystem::CreatePackage(Package);
        AssetSystem::SetDefaultPackage(package);
        return package;
    }

    // Steps frames until the operation is done; real transfers need wall time, so the bound is a deadline.
    template <class Op>
    void Await(const Ref<Op>& op, double seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!op->IsDone() && std::chrono::steady_clock::now() < deadline) {
            Step();
            if (!op->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(op->IsDone()) << "operation did not finish in time";
    }

    template <class Op>
    void ExpectSucceeded(const Ref<Op>& op) {
        Await(op);
        EXPECT_EQ(op->Status(), EOperationStatus::Succeed) << op->Error();
    }

    // Host package initialised with built-in v1, at version `version` of the server after the manifest update.
    Ref<ResourcePackage> HostAt(const std::string& version) {
        auto package = NewPackage();
        ExpectSucceeded(package->InitializeAsync(HostParameters()));
        auto update = package->UpdatePackageManifestAsync(version, true, 10);
        ExpectSucceeded(update);
        return package;
    }

    CacheLayout Cache() const { return CacheLayout::For(dataDir); }

    // Every file of the cache is a bundle of `manifest` with its right bytes, nothing is left in Temp/,
    // and nothing was written in the data folder outside the package's cache.
    void ExpectCacheClean(const Manifest& manifest) {
        std::set<std::string> shas;
        for (const auto& b : manifest.bundles) shas.insert(b.sha256);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(Cache().BundlesDir(), ec)) {
            const std::string stem = entry.path().stem().string();
            EXPECT_TRUE(shas.contains(stem)) << "stray cache file " << entry.path();
            EXPECT_EQ(Sha256FileHex(entry.path()), stem) << "wrong bytes in " << entry.path();
        }
        // Temp/ is made by the first download.
        EXPECT_TRUE(!std::filesystem::exists(Cache().TempDir()) || std::filesystem::is_empty(Cache().TempDir()))
            << "leftovers in Temp/";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir)) {
            const auto rel = std::filesystem::relative(entry.path(), dataDir).generic_string();
            EXPECT_TRUE(rel == "Sandbox" || rel.starts_with("Sandbox/DefaultPackage")) << "outside the cache: " << rel;
        }
    }

    Ed25519KeyPair keys_;
    Ref<TestDecryption> decryption = MakeRef<TestDecryption>();
    std::unique_ptr<vorn::test::FaultServer> server;
};

}  // namespace vorn::assets::testing
