#pragma once
// The patch road under test: a built-in package of version 1 in the application folder, version 2 on a
// loopback fault server, the kernel singletons and PatchFlow as the boot sequence adds them, a recorder of
// every patch message in send order, and a stand-in patch window opened by CreatePatchWindow.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/AssetServices.h"
#include "boot/EventDefines.h"
#include "boot/GlobalSetting.h"
#include "boot/PatchFlow.h"
#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/KernelStartup.h"
#include "kernel/Logger.h"
#include "kernel/ObjectPool.h"
#include "kernel/Root.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"
#include "platform/assets/AssetSystem.h"
#include "platform/assets/Hashing.h"
#include "platform/assets/PackageLayout.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/Application.h"
#include "platform/http/Request.h"
#include "platform/rt/Module.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/FaultServer.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace VornBootTests {

namespace fs = std::filesystem;
using vorn::Ref;
using vorn::bus::Message;

inline vorn::assets::Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    vorn::assets::Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

inline void WriteBytes(const fs::path& file, std::span<const std::uint8_t> bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteText(const fs::path& file, std::string_view text) { WriteBytes(file, vorn::assets::AsBytes(text)); }

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vorn-patch-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Every patch message as it is sent; registered after PatchFlow so nested sends keep their order.
class MessageRecorder {
public:
    void Listen();
    void Stop() { group_.RemoveAllListeners(); }
    std::vector<Ref<Message>> messages;

    // Short class names in send order.
    std::vector<std::string> Names() const;
    template <class T>
    std::vector<Ref<T>> All() const {
        std::vector<Ref<T>> out;
        for (const auto& m : messages)
            if (m->GetType() == vorn::rt::TypeOf<T>()) out.push_back(vorn::StaticRefCast<T>(m));
        return out;
    }
    template <class T>
    int Count() const {
        return static_cast<int>(All<T>().size());
    }
    // Failure messages of the four kinds, in order.
    std::vector<std::string> Failures() const;
    void Clear() { messages.clear(); }

private:
    vorn::bus::ListenerGroup group_;
};

// What the real patch window listens to, recorded; PressOk sends the retry of the last failure box.
class StandInWindow : public vorn::RefCounted {
public:
    StandInWindow();
    ~StandInWindow() override { group.RemoveAllListeners(); }
    void PressOk();
    std::vector<Ref<Message>> seen;
    Ref<Message> lastFailure;
    vorn::bus::ListenerGroup group;

    static Ref<StandInWindow>& Current();
    static int& Opened();
};

std::string ShortName(const Message& message);

class PatchFixture : public vorn::test::EngineFixture {
public:
    static constexpr const char* AppVersion = "1.0.0";

    void PrepareApp() override;
    void SetUp() override;
    void TearDown() override;

    // Content of one package version (1, 2 or 3) in a fresh folder; returns it.
    fs::path WriteContent(int version);
    vorn::pack::BuildResult Build(int version, const fs::path& builtinAppDir, const fs::path& deliveryDir);
    // The delivery folder the flow's address points at.
    fs::path Delivery() const { return serverRoot.Path() / "cdn" / "google" / "pc" / (std::string("v") + AppVersion); }
    // Replaces what the server delivers by `version`.
    void Publish(int version);

    // Kernel singletons as the boot sequence adds them, the patch flow, the recorder.
    void StartKernel();
    // A new process on the same folders.
    void Restart();

    // Steps frames until `done` holds or `seconds` of wall time passed (real I/O is involved).
    bool RunUntil(const std::function<bool()>& done, double seconds = 30);
    // Starts Run and steps until PatchDone was handled or a failure message arrived.
    bool RunFlow();
    bool WaitDoneOrFailure(std::size_t failuresBefore = 0);

    // Every file below the data folder is a verified manifest file or a bundle whose name is its hash;
    // Temp/ holds nothing; no file named by a hostile manifest exists anywhere in the test's folders.
    void ExpectCacheValid();
    std::set<std::string> CachedBundles() const;
    std::size_t Requests(const std::string& glob) const { return server->CountRequests(glob); }

    // Package files of a version signed with `signer`.
    void PublishManifestText(const std::string& version, const std::string& text,
                             const std::array<std::uint8_t, 32>& signer);

    vorn::assets::CacheLayout Cache() const { return vorn::assets::CacheLayout::For(dataDir); }

    TempFolder work;
    TempFolder serverRoot;
    vorn::assets::Ed25519KeyPair keys = vorn::assets::GenerateEd25519KeyPair();
    vorn::pack::BuildResult v1, v2;
    std::set<std::string> knownHashes;
    std::unique_ptr<vorn::test::FaultServer> server;
    VornGame::Loader::PatchFlow* flow = nullptr;
    MessageRecorder recorder;
    bool writeBuiltin = true;
};

}  // namespace VornBootTests
