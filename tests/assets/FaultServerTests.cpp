/*
 * A FaultServer runs inside the test process over a temporary folder, and each test sends real
 * HTTP requests to it on the loopback address. Faults added to the server change the answers, and
 * its log shows which fault hit which request. The rule parsers are tested on their own. The last
 * test starts the server program as a child process and follows it through its output lines.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <httplib.h>

#include "tests/assets/AssetTestSupport.h"
#include "tests/common/FaultServer.h"

namespace vorn::test {
namespace {

using assets::Bytes;
using assets::testing::TempDir;

class FaultServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets::testing::WriteFile(root_ / "cdn/pc/v1/big.bundle", body_);
        assets::testing::WriteFile(root_ / "cdn/pc/v1/DefaultPackage.version", "1.0\n");
        server_ = std::make_unique<FaultServer>(FaultServer::Options{root_.Path(), 0, 64, nullptr});
        // Start returns the port in use, which each Get needs, so the server has to run before the
        // first request.
        port_ = server_->Start();
        ASSERT_GT(port_, 0);
    }

    // Opens a new client for each request, so a connection broken by one fault cannot affect the
    // next request. The result converts to false when no complete response came.
    httplib::Result Get(const std::string& path, double readTimeout = 10) {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::duration<double>(readTimeout));
        return client.Get(path);
    }

    // Declared before server_ and therefore destroyed after it: the server is gone before its
    // folder is deleted.
    TempDir root_;
    Bytes body_ = assets::testing::RandomBytes(300 * 1024);
    std::unique_ptr<FaultServer> server_;
    int port_ = 0;
};

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(FaultServerTest, ServesFilesAndRefusesUnsafePaths) {
    auto ok = Get("/cdn/pc/v1/big.bundle");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, AsString(body_));
    auto version = Get("/cdn/pc/v1/DefaultPackage.version?t=12345");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->body, "1.0\n");
    // A parent segment, the same in percent encoding, an empty segment and a backslash. The first
    // would lead back to an existing file, yet it is refused and not resolved.
    for (const char* path : {"/cdn/pc/v1/../v1/big.bundle", "/cdn/%2e%2e/x", "/cdn//x", "/cdn\\x"}) {
        auto bad = Get(path);
        ASSERT_TRUE(bad) << path;
        EXPECT_EQ(bad->status, 400) << path;
    }
    auto missing = Get("/cdn/pc/v1/none.bundle");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(server_->CountRequests("/cdn/pc/v1/big.bundle"), 1u);
    // Seven requests were made, and refused ones count too. The backslash path does not start with
    // "/cdn/", so this pattern matches six.
    EXPECT_EQ(server_->CountRequests("/cdn/**"), 6u);
    EXPECT_EQ(server_->CountRequests("**"), 7u);
}

TEST_F(FaultServerTest, InjectedFaultsHitOnlyTheirRequests) {
    struct Case {
        const char* label;
        Fault fault;
        // The stall cases use 0.3 seconds, so the client gives up long before the 60 seconds of
        // the fault are over.
        double readTimeout;
        // What the client sees: 0 no response, else the status; `intact` whether the body is the file.
        int status;
        bool intact;
    };
    Fault status{.path = "/**/*.bundle", .times = 2, .status = 503};
    Fault wrong;
    wrong.wrongBytes = true;
    Fault truncated;
    truncated.truncateAt = 1000;
    Fault dropped;
    dropped.drop = true;
    Fault stallFirst;
    stallFirst.stallSeconds = 60;
    Fault stallMiddle;
    stallMiddle.stallSeconds = 60;
    // Lies inside the body of 307200 bytes, so the stall begins after part of the file has been
    // sent.
    stallMiddle.stallAfterBytes = 70000;
    const Case cases[] = {
        {"status 503 (1st)", status, 10, 503, false},
        {"status 503 (2nd)", status, 10, 503, false},
        {"wrong bytes", wrong, 10, 200, false},
        {"truncated", truncated, 10, 0, false},
        {"dropped", dropped, 10, 0, false},
        {"stall before headers", stallFirst, 0.3, 0, false},
        {"stall in the body", stallMiddle, 0.3, 0, false},
    };
    for (const auto& c : cases) {
        // Removes the previous rule first, so that just the fault of this case can apply.
        server_->ClearFaults();
        server_->AddFault(c.fault);
        auto result = Get("/cdn/pc/v1/big.bundle", c.readTimeout);
        ASSERT_FALSE(server_->Log().empty());
        // The request must already be in the log when the client gives up, even while the server
        // is still stalling.
        EXPECT_EQ(server_->Log().back().fault, c.fault.Describe()) << c.label;
        if (c.status == 0) {
            // A broken transfer may show up as no result or as a short body. Both are fine; a 200
            // with the full length is not.
            EXPECT_FALSE(result && result->status == 200 && result->body.size() == body_.size()) << c.label;
            continue;
        }
        ASSERT_TRUE(result) << c.label;
        EXPECT_EQ(result->status, c.status) << c.label;
        EXPECT_EQ(result->body == AsString(body_), c.intact) << c.label;
        if (c.fault.wrongBytes) {
            // Wrong bytes keep the length, so a client that checks the size alone would not notice
            // them.
            EXPECT_EQ(result->body.size(), body_.size());
        }
    }

    // A counted fault wears off: two 503s, then the file.
    server_->ClearFaults();
    server_->AddFault(status);
    EXPECT_EQ(Get("/cdn/pc/v1/big.bundle")->status, 503);
    // A request that does not match leaves the count untouched, so the second 503 is still due
    // afterwards.
    EXPECT_EQ(Get("/cdn/pc/v1/DefaultPackage.version")->status, 200);  // pattern does not match
    EXPECT_EQ(Get("/cdn/pc/v1/big.bundle")->status, 503);
    EXPECT_EQ(Get("/cdn/pc/v1/big.bundle")->body, AsString(body_));

    const auto log = server_->Log();
    ASSERT_FALSE(log.empty());
    // The number after the status is the count of body bytes: 300 * 1024 = 307200.
    EXPECT_EQ(FaultServer::FormatLogLine(log.back()), "GET /cdn/pc/v1/big.bundle 200 307200 fault=none");
    // Stalled connections are released by Stop at once, not after their 60 seconds.
    server_->Stop();
}

TEST(FaultRule, ParsesFlagsAndJson) {
    const Fault f = ParseFaultRule("/cdn/**.bundle:status=503,times=2");
    EXPECT_EQ(f.path, "/cdn/**.bundle");
    EXPECT_EQ(f.status, 503);
    EXPECT_EQ(f.times, 2);
    // Options follow the colon, separated by commas; "wrong" and "drop" are plain flags without a
    // value.
    const Fault g = ParseFaultRule("**:stall=1.5,stallAfterBytes=10,wrong,drop,truncate=7");
    EXPECT_DOUBLE_EQ(g.stallSeconds, 1.5);
    EXPECT_EQ(g.stallAfterBytes, 10);
    EXPECT_TRUE(g.wrongBytes && g.drop);
    EXPECT_EQ(g.truncateAt, 7);
    EXPECT_THROW(ParseFaultRule("no-colon"), std::runtime_error);
    EXPECT_THROW(ParseFaultRule("**:status=abc"), std::runtime_error);
    EXPECT_THROW(ParseFaultRule("**:explode"), std::runtime_error);

    const auto faults = ParseFaultsJson(R"({"faults":[{"path":"/a/*","times":1,"drop":true},{"truncate":5}]})");
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_TRUE(faults[0].drop);
    EXPECT_EQ(faults[0].times, 1);
    // A rule without a path applies to all requests.
    EXPECT_EQ(faults[1].path, "**");
    EXPECT_EQ(faults[1].truncateAt, 5);
    // The faults must be an array, so an object is refused even though it is valid JSON.
    EXPECT_THROW(ParseFaultsJson(R"({"faults":{}})"), std::runtime_error);
    EXPECT_THROW(ParseFaultsJson("[1"), std::runtime_error);
}

TEST(VornCdn, ServesOnAnEphemeralPortAndLogsEachRequest) {
    TempDir root;
    assets::testing::WriteFile(root / "DefaultPackage.version", "3.0\n");
    auto child = assets::testing::Child::Spawn(
        {VORN_CDN_PATH, root.Path().string(), "--port", "0", "--fault", "/*.version:status=500,times=1"});
    // Waits until the program reports its port. As the child keeps running, the line must reach
    // the pipe at once and not sit in an output buffer.
    const std::string first = child.ReadLine();
    ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
    // The port is what follows the last colon of the line.
    const int port = std::stoi(first.substr(first.rfind(':') + 1));
    httplib::Client client("127.0.0.1", port);
    // This request uses up the single count of the rule, so the next one gets the file.
    EXPECT_EQ(client.Get("/DefaultPackage.version")->status, 500);
    auto second = client.Get("/DefaultPackage.version");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, "3.0\n");
    EXPECT_EQ(child.ReadLine(), "GET /DefaultPackage.version 500 0 fault=status=500");
    // The 4 bytes are "3.0" and its newline.
    EXPECT_EQ(child.ReadLine(), "GET /DefaultPackage.version 200 4 fault=none");
    ::kill(child.pid, SIGTERM);
    // Exit code 0 means that the program handled SIGTERM and ended by itself; if the signal had
    // killed it, Wait would return -1.
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace vorn::test
