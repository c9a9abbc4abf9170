// Web textures against a loopback fault server: what reaches the callback and what only reaches the log.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/engine/Application.h"
#include "platform/http/Request.h"
#include "services/WebRequestManager.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/FaultServer.h"

namespace VornServicesTests {
namespace {

using namespace VornGame::Core;
using vorn::Ref;
using vorn::assets::Texture;
using vorn::engine::LogType;

// Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened yields an
// empty string, which the size check in SetUp then catches.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 8 x 4 fixture image with the header's size changed (the CRC is not checked by the header reader).
std::string WithSize(std::string png, std::uint32_t width, std::uint32_t height) {
    // Writes both numbers big-endian, as PNG stores them: width in bytes 16 to 19, height in 20 to
    // 23. 20000 is 0x4E20, so each field becomes 00 00 4E 20. The input must hold at least 24
    // bytes.
    for (int i = 0; i < 4; ++i) {
        png[static_cast<std::size_t>(16 + i)] = static_cast<char>(width >> (24 - 8 * i));
        png[static_cast<std::size_t>(20 + i)] = static_cast<char>(height >> (24 - 8 * i));
    }
    return png;
}

// Serves a folder of small files in which each bad one fails at a different stage: status, size of
// the body, signature, pixel dimensions, decoding, or a transfer that stops.
class WebRequestManagerTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        vorn::engine::Application::SetIsDevelopmentBuild(true);
        root = dataDir.parent_path() / "www";
        std::filesystem::create_directories(root);
        png = ReadFile(std::filesystem::path(VORN_FIXTURES_DIR) / "content/UI/Common.png");
        // More than the 8-byte PNG signature plus the 25-byte IHDR chunk, so the edits in WithSize
        // stay inside the string.
        ASSERT_GT(png.size(), 33u);
        Write("good.png", png);
        // The 4 MiB of padding stays far below the 16 MiB body limit, so this file is refused for
        // its claimed dimensions and not for its length.
        Write("huge.png", WithSize(png, 20000, 20000) + std::string(4u << 20, '\x5a'));
        Write("text.png", "<html>not an image</html>");
        std::string broken = png;  // a sound header over damaged compressed data
        const auto idat = broken.find("IDAT");
        ASSERT_NE(idat, std::string::npos);
        // The type name takes four bytes, so idat + 4 is the first byte of compressed data.
        // Signature and header stay intact, and only decoding can fail.
        broken[idat + 4] = broken[idat + 5] = '\xff';
        Write("broken.png", broken);
        // The zeros alone reach the limit exactly; the image in front of them pushes the body over
        // it.
        Write("big.png", png + std::string(WebRequestManager::kMaxBodyBytes, '\0'));
        Write("stall.png", png + std::string(1000, '\0'));
        vorn::test::FaultServer::Options options;
        options.root = root;
        server = std::make_unique<vorn::test::FaultServer>(options);
        server->Start();
        // Sends 40 bytes, then nothing for 30 s. The extra 1000 bytes in the file guarantee that
        // data is still owed at that point.
        server->AddFault(vorn::test::Fault{.path = "/stall.png", .stallSeconds = 30, .stallAfterBytes = 40});
        manager = WebRequestManager::Instance();
    }
    void TearDown() override {
        // The client closes first, so no transfer is open when the server stops. The manager
        // reference is dropped before the base fixture takes the engine down.
        vorn::http::Client::Shutdown();
        server->Stop();
        manager = nullptr;
        EngineFixture::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    // Steps frames until `done` holds or 10 s of wall time passed (bytes come over real sockets).
    bool StepUntilAnswered(const std::function<bool()>& done) {
        return StepUntilReal(done, 0.05f, 10, std::chrono::milliseconds(1));
    }

    std::filesystem::path root;
    std::string png;
    std::unique_ptr<vorn::test::FaultServer> server;
    Ref<WebRequestManager> manager;
};

TEST_F(WebRequestManagerTest, AGoodImageReachesTheCallbackOnce) {
    int calls = 0;
    Ref<Texture> got;
    manager->LoadTexture(server->BaseUrl() + "/good.png", [&](Ref<Texture> t) {
        ++calls;
        got = std::move(t);
    });
    ASSERT_TRUE(StepUntilAnswered([&] { return calls > 0; }));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Width(), 8);
    EXPECT_EQ(got->Height(), 4);
    // Four bytes for each of the 8 x 4 pixels, 128 in all.
    EXPECT_EQ(got->Pixels().size(), 8u * 4 * 4);
    // Extra frames give a wrong second call the chance to show up.
    Step(3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Logs(LogType::Log).empty());

    manager->LoadTexture(server->BaseUrl() + "/good.png", nullptr);  // no callback given
    // The count covers the whole test, so 2 means the first load plus this one.
    ASSERT_TRUE(StepUntilAnswered([&] { return server->CountRequests("/good.png") == 2; }));
    Step(3);
    EXPECT_TRUE(Logs(LogType::Log).empty());
}

TEST_F(WebRequestManagerTest, FailuresCallNothingAndOnlyLog) {
    struct Case {
        const char* path;
        const char* logged;  // part of the development log line
    };
    const Case cases[] = {
        {"/missing.png", "404"},
        {"/huge.png", "20000 x 20000 pixels is larger than"},
        {"/text.png", "not a PNG file"},
        {"/broken.png", "cannot decode"},
        {"/big.png", "larger than the limit of 16777216"},
        {"/stall.png", "No data received for 0.3 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The size check below expects one line, so entries of the previous case must go.
        ClearLogs();
        // Short only where the stall is the point: a slow server start is not a stall.
        WebRequestManager::SetNoBytesTimeout(std::string(c.path) == "/stall.png" ? 0.3 : 10);
        bool called = false;
        manager->LoadTexture(server->BaseUrl() + c.path, [&](Ref<Texture>) { called = true; });
        // Waits for the log line because the callback must not come; the frames after it would
        // reveal a late callback or a second line.
        ASSERT_TRUE(StepUntilAnswered([&] { return !Logs(LogType::Log).empty(); }));
        Step(3);
        EXPECT_FALSE(called);
        ASSERT_EQ(Logs(LogType::Log).size(), 1u);
        EXPECT_NE(Logs(LogType::Log)[0].find(c.logged), std::string::npos) << Logs(LogType::Log)[0];
    }

    // Release builds log nothing.
    vorn::engine::Application::SetIsDevelopmentBuild(false);
    ClearLogs();
    manager->LoadTexture(server->BaseUrl() + "/missing.png", [](Ref<Texture>) { ADD_FAILURE(); });
    // The table already asked for this path once. With neither log nor callback to wait on, the
    // test waits for the second request and then gives the answer ten frames to arrive.
    ASSERT_TRUE(StepUntilAnswered([&] { return server->CountRequests("/missing.png") == 2; }));
    Step(10);
    EXPECT_TRUE(Logs(LogType::Log).empty());
}

TEST_F(WebRequestManagerTest, AnEmptyAddressMakesNoRequest) {
    bool called = false;
    manager->LoadTexture("", [&](Ref<Texture>) { called = true; });
    // A null C string must behave like the empty one.
    manager->LoadTexture(static_cast<const char*>(nullptr), [&](Ref<Texture>) { called = true; });
    Step(10);
    EXPECT_FALSE(called);
    // Checked from both ends: no request reached the server, and none is still in flight in the
    // client.
    EXPECT_TRUE(server->Log().empty());
    EXPECT_EQ(vorn::http::Client::ActiveCount(), 0u);
    EXPECT_TRUE(logs.empty());
}

}  // namespace
}  // namespace VornServicesTests
