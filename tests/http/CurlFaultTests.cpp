// Faults of the transfer library itself, made by standing in for two of its functions (this program's own
// definitions come first when the client library looks them up): an exception in a transfer's callback,
// a multi handle that fails, an exception in the network loop.

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/Request.h"
#include "platform/rt/Console.h"
#include "tests/http/LoopbackServer.h"

namespace {

enum class PerformFault { None, Fail, Throw };
std::atomic<PerformFault> performFault{PerformFault::None};
std::atomic<bool> throwInGetinfo{false};

}  // namespace

// Sits between the client and libcurl on every step of the network loop; with no fault set it
// passes the call through unchanged.
extern "C" CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    using Real = CURLMcode (*)(CURLM*, int*);
    // RTLD_NEXT skips this definition and finds libcurl's own; calling by name would recurse here
    // forever. The static keeps the address after the first call.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "curl_multi_perform"));
    switch (performFault.load()) {
        case PerformFault::Fail:
            // Returns before libcurl runs, so no transfer advances and `running` stays unwritten.
            return CURLM_OUT_OF_MEMORY;
        case PerformFault::Throw:
            // Lands directly in the caller of curl_multi_perform, with no libcurl frame to unwind
            // in between.
            throw std::runtime_error("injected loop failure");
        case PerformFault::None:
            break;
    }
    return real(multi, running);
}

// Every query takes one pointer.
extern "C" CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
    using Real = CURLcode (*)(CURL*, CURLINFO, ...);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "curl_easy_getinfo"));
    va_list args;
#ifdef __clang__
#pragma clang diagnostic push
// The declaration is libcurl's; its enum has the size of an int, so nothing is promoted.
#pragma clang diagnostic ignored "-Wvarargs"
#endif
    va_start(args, info);
#ifdef __clang__
#pragma clang diagnostic pop
#endif
    // Whatever pointer type the caller passed is read as void* and handed on; libcurl writes the
    // answer through it according to `info`.
    void* out = va_arg(args, void*);
    va_end(args);
    // Asked once the headers are in, inside the header callback.
    if (info == CURLINFO_CONTENT_LENGTH_DOWNLOAD_T && throwInGetinfo.load())
        throw std::runtime_error("injected callback failure");
    return real(easy, info, out);
}

namespace {

using vorn::Ref;
using vorn::http::Client;
using vorn::http::Request;
using Clock = std::chrono::steady_clock;

// Runs the client against a loopback server and collects the errors it logs, so tests can check
// both a request's own error and the log.
class CurlFaults : public ::testing::Test {
protected:
    void SetUp() override {
        server_.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello world", "text/plain");
        });
        server_.server.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                // Ends the endless body once TearDown raises the flag, so the handler does not go
                // on writing while the server stops.
                if (stop_) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return sink.write("x", 1);
            });
        });
        server_.Start();
        ASSERT_GT(server_.port, 0);
        sink_ = vorn::engine::Console::AddSink([this](vorn::engine::LogType type, const std::string& text) {
            if (type == vorn::engine::LogType::Error) errors_.push_back(text);
        });
    }
    void TearDown() override {
        // A test that leaves early through an ASSERT may still have a fault set. Both are cleared
        // first, so Shutdown and the next test run on the real functions.
        performFault = PerformFault::None;
        throwInGetinfo = false;
        stop_ = true;
        Client::Shutdown();
        // The sink captures this fixture, so it has to go before the fixture does.
        vorn::engine::Console::RemoveSink(sink_);
        server_.Stop();
    }

    template <class Pred>
    bool PollUntil(Pred done) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!done()) {
            // `done` is tested before the deadline, so a condition that already holds succeeds
            // without a poll.
            if (Clock::now() > deadline) return false;
            Client::Poll();
            std::this_thread::yield();
        }
        return true;
    }
    // A later request goes through as before.
    void ExpectTheClientStillWorks() {
        auto r = Request::Get(server_.Url("/hello"));
        r->Send();
        ASSERT_TRUE(PollUntil([&] { return r->IsDone(); }));
        EXPECT_FALSE(r->IsNetworkError()) << r->Error();
        EXPECT_EQ(r->Text(), "hello world");
    }

    vorn::tests::LoopbackServer server_;
    std::atomic<bool> stop_{false};
    vorn::engine::Console::SinkToken sink_ = 0;
    std::vector<std::string> errors_;
};

TEST_F(CurlFaults, AnExceptionInACallbackFailsItsTransferWithTheReason) {
    // Set before Send, so the network thread sees it by the time the headers arrive.
    throwInGetinfo = true;
    auto r = Request::Get(server_.Url("/hello"));
    r->Send();
    ASSERT_TRUE(PollUntil([&] { return r->IsDone(); }));
    EXPECT_TRUE(r->IsNetworkError());
    EXPECT_EQ(r->Error(), "injected callback failure");
    // The flag is global to all transfers; left on, it would fail the follow-up request too.
    throwInGetinfo = false;
    ExpectTheClientStillWorks();
}

// The running transfers fail with the reason, which is logged once; the thread goes on.
TEST_F(CurlFaults, AFailingMultiHandleOrLoopIsLoggedAndFailsItsTransfers) {
    struct Case {
        PerformFault fault;
        const char* reason;
    };
    const Case cases[] = {{PerformFault::Fail, "Out of memory"}, {PerformFault::Throw, "injected loop failure"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each case counts its own log entries.
        errors_.clear();
        std::vector<Ref<Request>> running;
        // Two transfers tell one log entry per failure apart from one per transfer.
        for (int i = 0; i < 2; ++i) {
            running.push_back(Request::Get(server_.Url("/trickle")));
            running.back()->Send();
        }
        // Bytes on both prove they are running inside the multi handle before the fault strikes.
        ASSERT_TRUE(PollUntil([&] { return running[0]->DownloadedBytes() > 0 && running[1]->DownloadedBytes() > 0; }));
        performFault = c.fault;
        ASSERT_TRUE(PollUntil([&] { return running[0]->IsDone() && running[1]->IsDone(); }));
        performFault = PerformFault::None;
        for (auto& r : running) {
            EXPECT_TRUE(r->IsNetworkError());
            EXPECT_NE(r->Error().find(c.reason), std::string::npos) << r->Error();
        }
        // An ASSERT, because the next line reads the first entry.
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(c.reason), std::string::npos) << errors_[0];
        ExpectTheClientStillWorks();
    }
}

}  // namespace
