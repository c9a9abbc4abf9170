/*
 * Drives the HTTP client against a loopback server whose routes each provoke one behaviour: a late
 * answer, an endless trickle, a large body, a redirect or overlapping requests. Handlers run on
 * the server's threads and share counters with the test under one mutex. A test sends requests and
 * then steps the client with Poll until they are done, since completion reaches the main thread
 * that way; tests about the network thread deliberately wait without polling. After each test the
 * client is shut down before the server stops.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/engine/FrameHooks.h"
#include "platform/http/Request.h"
#include "platform/rt/Exception.h"
#include "platform/task/Task.h"
#include "tests/http/LoopbackServer.h"

namespace {

using vorn::Ref;
using vorn::http::Client;
using vorn::http::Request;
using Clock = std::chrono::steady_clock;

// Builds "0,1,2,..." cut to exactly 1 MiB (1048576 bytes). The result is the same on each call, so
// a test can rebuild what the server sent, and the running numbers make a lost or swapped piece
// show up in a comparison.
std::string BigBody() {
    std::string s;
    s.reserve(1 << 20);
    for (int i = 0; s.size() < (1u << 20); ++i) s += std::to_string(i) + ",";
    // The last number may run past the size; this trims it.
    s.resize(1 << 20);
    return s;
}

class Http : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server_.server;
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Custom", "yes");
            res.set_content("hello world", "text/plain");
        });
        s.Get("/echo-header", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("X-Token"), "text/plain");
        });
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            server_.Stall();
            res.set_content("late", "text/plain");
        });
        // Answers with the client's own source port as the server sees it: two requests with the
        // same port came over the same connection.
        s.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(BigBody(), "application/octet-stream");
        });
        s.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
            // The test writes the target from its own thread.
            std::lock_guard lock(gateMutex_);
            res.set_redirect(redirectTo_);
        });
        // Records the order of arrival and the highest number of requests inside at once.
        s.Get("/busy", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(gateMutex_);
                arrivals_.push_back(req.get_param_value("i"));
                // Counts this request in before comparing: with one already inside, inside_
                // becomes 2 and maxInside_ is at least 2.
                maxInside_ = std::max(maxInside_, ++inside_);
            }
            // Sleeps without the lock. Holding it would let requests in one at a time and
            // maxInside_ could never pass 1.
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            {
                std::lock_guard lock(gateMutex_);
                --inside_;
                // Raised before the response goes out, so a full count does not yet mean the
                // client has the bodies.
                ++answered_;
            }
            res.set_content("done", "text/plain");
        });
        // One byte every 50 ms, for as long as the client listens and the test runs.
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                // Raised by TearDown; without it a handler with a listening client would never
                // end.
                if (stopTrickle_) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return sink.write("x", 1);
            });
        });
        // Sends the same size as /big but without a Content-Length, so the client cannot know the
        // size beforehand.
        s.Get("/chunked-big", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t offset, httplib::DataSink& sink) {
                                                 // `offset` is what has been sent so far: 16 blocks
                                                 // of 65536 bytes make 1048576, and the next call
                                                 // ends the body.
                                                 if (offset >= (1u << 20)) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 static const std::string block(64 * 1024, 'b');
                                                 return sink.write(block.data(), block.size());
                                             });
        });
        // Answers only once ten requests are inside at the same time.
        s.Get("/gate", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(gateMutex_);
            ++gateCount_;
            gateCv_.notify_all();
            // Waiting releases the mutex, which lets the other requests in. After 5 s a request
            // gives up and answers "alone", well within PollUntil's 10 s, so a client that runs
            // too few at once fails on the text and not on a time-out. The count is never lowered,
            // so the gate works once per test.
            bool all = gateCv_.wait_for(lock, std::chrono::seconds(5), [this] { return gateCount_ >= 10; });
            res.set_content(all ? "together:" + req.get_param_value("i") : "alone", "text/plain");
        });
        // The routes are all registered before the server starts to answer.
        server_.Start();
        ASSERT_GT(server_.port, 0);
    }
    void TearDown() override {
        // Raised first, so trickle handlers can finish while the client and the server go down.
        stopTrickle_ = true;
        Client::Shutdown();
        server_.Stop();
    }

    // Steps the client until `done` holds; fails after `limit`.
    template <class Pred>
    bool PollUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto deadline = Clock::now() + limit;
        while (!done()) {
            // Reached only when `done` has just failed, so a condition that turns true late still
            // counts if it is seen before this check.
            if (Clock::now() > deadline) return false;
            Client::Poll();
            std::this_thread::yield();
        }
        return true;
    }
    // False means the request was still running after the default limit of 10 s.
    bool Wait(Request& r) {
        return PollUntil([&] { return r.IsDone(); });
    }

    vorn::tests::LoopbackServer server_;
    // Guards gateCount_, redirectTo_, arrivals_, inside_, maxInside_ and answered_, which handlers
    // and the test both touch.
    std::mutex gateMutex_;
    std::condition_variable gateCv_;
    int gateCount_ = 0;
    std::string redirectTo_;
    std::vector<std::string> arrivals_;
    int inside_ = 0, maxInside_ = 0, answered_ = 0;
    // Atomic and outside the mutex, because trickle handlers read it without locking.
    std::atomic<bool> stopTrickle_{false};
};

TEST_F(Http, GetReturnsBodyAndCaseInsensitiveHeadersThroughTheFrameHook) {
    auto r = Request::Get(server_.Url("/hello"));
    int completions = 0;
    r->Completed().Add([&](vorn::task::AsyncOperation&) { ++completions; });
    r->Send();
    // Send alone does not complete a request that goes to the network; that takes a frame or a
    // poll.
    EXPECT_FALSE(r->IsDone());
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // Runs the frame hook and never Client::Poll, which shows that the client hooks itself into
    // EarlyUpdate.
    while (!r->IsDone() && Clock::now() < deadline)
        vorn::engine::FrameHooks::Run(vorn::engine::FramePhase::EarlyUpdate);
    ASSERT_TRUE(r->IsDone());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(r->IsNetworkError());
    EXPECT_FALSE(r->IsHttpError());
    EXPECT_EQ(r->Error(), "");
    EXPECT_EQ(r->ResponseCode(), 200);
    EXPECT_EQ(r->Text(), "hello world");
    EXPECT_EQ(r->GetResponseHeader("x-custom"), "yes");
    EXPECT_EQ(r->GetResponseHeader("X-CUSTOM"), "yes");
    // "hello world" has 11 bytes, the figure that the length and the byte count below must match.
    EXPECT_EQ(r->GetResponseHeader("content-length"), "11");
    // An absent header is nullopt, which keeps it apart from one with an empty value.
    EXPECT_EQ(r->GetResponseHeader("Missing"), std::nullopt);
    EXPECT_EQ(r->ResponseHeaders().count("CONTENT-TYPE"), 1u);
    EXPECT_EQ(r->ContentLength(), 11);
    EXPECT_EQ(r->DownloadedBytes(), 11);
    EXPECT_FLOAT_EQ(r->Progress(), 1.0f);
    EXPECT_EQ(Client::ActiveCount(), 0u);
    // A request can be sent only once, even after it has completed.
    EXPECT_THROW(r->Send(), vorn::InvalidOperationException);

    auto h = Request::Get(server_.Url("/echo-header"));
    h->SetRequestHeader("X-Token", "abc 123");
    h->Send();
    ASSERT_TRUE(Wait(*h));
    EXPECT_EQ(h->Text(), "abc 123");
    auto bad = Request::Get(server_.Url("/echo-header"));
    // A line break in a value would end the header and start another one, so the setter throws
    // before anything is sent.
    EXPECT_THROW(bad->SetRequestHeader("X-Bad", "a\r\nInjected: 1"), vorn::ArgumentException);
}

TEST_F(Http, NotFoundIsAnHttpErrorNotANetworkError) {
    auto r = Request::Get(server_.Url("/nothing-here"));
    r->Send();
    ASSERT_TRUE(Wait(*r));
    EXPECT_EQ(r->ResponseCode(), 404);
    EXPECT_TRUE(r->IsHttpError());
    EXPECT_FALSE(r->IsNetworkError());
    // The transfer itself succeeded, yet Error still carries the status.
    EXPECT_NE(r->Error().find("404"), std::string::npos) << r->Error();
}

TEST_F(Http, ConnectionRefusedIsANetworkError) {
    // Port of a server that is gone.
    vorn::tests::LoopbackServer gone;
    // Starting and stopping a server yields a port on which nothing listens any more, so the
    // connection is refused quickly.
    gone.Start();
    std::string url = gone.Url("/x");
    gone.Stop();
    auto r = Request::Get(url);
    r->Send();
    ASSERT_TRUE(Wait(*r));
    EXPECT_TRUE(r->IsNetworkError());
    EXPECT_FALSE(r->IsHttpError());
    EXPECT_FALSE(r->Error().empty());
}

TEST_F(Http, AbortCompletesOnceAndStopsTheTransfer) {
    auto r = Request::Get(server_.Url("/stall"));
    int completions = 0;
    r->Completed().Add([&](vorn::task::AsyncOperation&) { ++completions; });
    r->Send();
    // A few polls without waiting for an answer: the abort meets a request that is still under
    // way.
    for (int i = 0; i < 5; ++i) Client::Poll();
    r->Abort();
    // Abort completes the request inside the call, with no poll needed.
    EXPECT_TRUE(r->IsDone());
    EXPECT_TRUE(r->IsAborted());
    EXPECT_TRUE(r->IsNetworkError());
    EXPECT_EQ(r->Error(), "Request aborted");
    EXPECT_EQ(Client::ActiveCount(), 0u);
    // Neither a second abort nor a later poll may run the completion handlers again.
    r->Abort();
    Client::Poll();
    EXPECT_EQ(completions, 1);
}

TEST_F(Http, ShutdownAbortsEveryRequest) {
    auto a = Request::Get(server_.Url("/stall"));
    auto b = Request::Get(server_.Url("/stall"));
    a->Send();
    b->Send();
    Client::Poll();
    // Both requests are complete and marked aborted when Shutdown returns.
    Client::Shutdown();
    EXPECT_TRUE(a->IsAborted());
    EXPECT_TRUE(b->IsAborted());
    EXPECT_EQ(Client::ActiveCount(), 0u);
    // The client comes back on the next use.
    auto c = Request::Get(server_.Url("/hello"));
    c->Send();
    ASSERT_TRUE(Wait(*c));
    EXPECT_EQ(c->Text(), "hello world");
}

// A process may end with transfers running and the client never shut down (as a sample run does). Requests
// may be held by statics made before the client, which go after it and abort them then (as the asset
// system's state does); transfers still running are dropped with the network thread.
TEST_F(Http, TheProcessMayEndWithTransfersRunning) {
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // which matters because the server's threads are already running here. The child goes through
    // SetUp itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Holder {
                std::vector<Ref<Request>> requests;
                ~Holder() {
                    // Runs from std::exit, which destroys statics but not the fixture, so no
                    // TearDown shuts the client down first.
                    for (auto& r : requests) r->Abort();
                }
            };
            static Holder holder;  // made before the client's state, so it goes after it
            auto bytes = std::make_shared<std::atomic<std::size_t>>(0);
            for (int i = 0; i < 4; ++i) {
                // The four requests cover each mix: 0 has a sink and is held, 1 is held without a
                // sink, 2 has a sink and is not held, 3 has neither. Requests 2 and 3 go on
                // running after their handle here is gone.
                auto r = Request::Get(server_.Url("/trickle"));
                // The sink shares ownership of the counter, because it may still be called while
                // the process is ending.
                if (i % 2 == 0) r->SetBodySink([bytes](const char*, std::size_t n) { *bytes += n; });
                r->Send();
                if (i < 2) holder.requests.push_back(r);
            }
            const bool flowing = PollUntil([&] { return *bytes > 0 && holder.requests[1]->DownloadedBytes() > 0; });
            std::exit(flowing ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Both parameters are taken by value, so the coroutine's frame keeps the request and the token
// alive across the suspension.
vorn::task::Task<std::string> Fetch(Ref<Request> request, vorn::task::CancellationToken token) {
    // The await yields the request itself, so its result can be read from there.
    Ref<Request> done = co_await vorn::http::WithCancellation(request->Send(), token);
    co_return done->Text();
}

TEST_F(Http, AwaitingCompletesWithTheRequestAndACanceledTokenAbortsIt) {
    vorn::task::CancellationTokenSource cts;
    auto ok = Fetch(Request::Get(server_.Url("/hello")), cts.Token());
    ASSERT_TRUE(PollUntil([&] { return ok.IsCompleted(); }));
    EXPECT_EQ(ok.GetResult(), "hello world");

    auto stalled = Request::Get(server_.Url("/stall"));
    auto canceled = Fetch(stalled, cts.Token());
    Client::Poll();
    EXPECT_FALSE(canceled.IsCompleted());
    cts.Cancel();
    // Canceling ends the task and aborts the request within the call; no poll comes between.
    EXPECT_TRUE(canceled.IsCanceled());
    EXPECT_TRUE(stalled->IsAborted());
    EXPECT_EQ(Client::ActiveCount(), 0u);

    // Plain co_await: no token, just the completion.
    auto plain = [](Ref<Request> r) -> vorn::task::Task<long> { co_return (co_await r->Send())->ResponseCode(); };
    auto notFound = plain(Request::Get(server_.Url("/nope")));
    ASSERT_TRUE(PollUntil([&] { return notFound.IsCompleted(); }));
    // An HTTP error completes the await normally; the caller has to look at the code.
    EXPECT_EQ(notFound.GetResult(), 404);
}

struct TimeoutCase {
    const char* name;
    // In seconds; 0 leaves that time-out off, so each case tests one of them alone.
    double total, noBytes;
    // Makes gtest print the case's name instead of its raw bytes.
    friend void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }
};

class HttpTimeout : public Http, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(HttpTimeout, StallingServerTimesOut) {
    auto r = Request::Get(server_.Url("/stall"));
    r->SetTimeout(GetParam().total);
    r->SetNoBytesTimeout(GetParam().noBytes);
    // Taken before Send, so the measured time covers the whole request.
    auto start = Clock::now();
    r->Send();
    ASSERT_TRUE(Wait(*r));
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(r->IsTimedOut());
    EXPECT_TRUE(r->IsNetworkError());
    EXPECT_FALSE(r->Error().empty());
    // Both cases set 0.5 s. The lower bound leaves 50 ms for clock differences; the upper one
    // stays under Wait's 10 s, so it is the time-out that ended the request.
    EXPECT_GE(elapsed, 0.45);
    EXPECT_LT(elapsed, 5.0);
}

// The last argument names each run after its case, giving StallingServerTimesOut/NoBytes and
// StallingServerTimesOut/Total.
INSTANTIATE_TEST_SUITE_P(Http, HttpTimeout,
                         ::testing::Values(TimeoutCase{"NoBytes", 0, 0.5}, TimeoutCase{"Total", 0.5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Time-outs past what a clock can count, or not numbers at all, mean no time-out: the answer (40 ms late)
// still arrives instead of the request failing at once.
TEST_F(Http, TimeOutsBeyondAnyClockOrNotANumberMeanNone) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Even the smallest finite value is too large for 64-bit milliseconds: 9.3e15 s is 9.3e18 ms,
    // over the maximum of about 9.22e18. Converting such a double, an infinity or a NaN to an
    // integer is undefined in C++, so the client has to sort them out beforehand.
    for (double seconds : {inf, 1e300, 1e18, 9.3e15, nan, -inf}) {
        SCOPED_TRACE(seconds);
        // Each value goes through both setters, one request at a time.
        for (bool total : {true, false}) {
            auto r = Request::Get(server_.Url("/busy?i=0"));
            if (total)
                r->SetTimeout(seconds);
            else
                r->SetNoBytesTimeout(seconds);
            r->Send();
            ASSERT_TRUE(Wait(*r));
            EXPECT_EQ(r->Error(), "") << (total ? "total" : "no bytes");
            EXPECT_EQ(r->Text(), "done");
        }
    }
}

// Refused addresses complete inside Send without any transfer being created.
TEST_F(Http, RefusedAddressesFailBeforeAnyConnection) {
    struct Case {
        std::string url, reason;
    };
    const Case cases[] = {
        {"http://203.0.113.1/content.json", "loopback"},
        {"http://127.0.0.1@203.0.113.1/", "loopback"},
        {"http://localhost.example/", "loopback"},
        {"http://[2001:db8::1]/", "loopback"},
        {"file:///etc/passwd", "Unsupported protocol"},
        {"ftp://127.0.0.1/file", "Unsupported protocol"},
        {"not a url", "Invalid URL"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = Request::Get(c.url);
        r->Send();
        // Checked right after Send without a poll, so the refusal must have completed the request
        // there.
        EXPECT_EQ(Client::ActiveCount(), 0u);
        EXPECT_TRUE(r->IsDone());
        EXPECT_TRUE(r->IsNetworkError());
        EXPECT_NE(r->Error().find(c.reason), std::string::npos) << r->Error();
    }
    // Only the check runs here and nothing is sent, so no server needs to listen. Plain http
    // passes for other 127.x.x.x addresses, for localhost in capitals and for IPv6 loopback; https
    // passes for hosts elsewhere, with its scheme in either case.
    for (auto url : {"http://127.0.0.1:1/", "http://127.4.5.6/", "http://LOCALHOST/", "http://[::1]:8080/",
                     "https://203.0.113.1/", "HTTPS://example.com/x"}) {
        EXPECT_EQ(Client::CheckUrl(url), "") << url;
    }
}

TEST_F(Http, RedirectTargetsAreCheckedToo) {
    struct Case {
        std::string to;
        bool followed;
    };
    // A relative and an absolute target on this server are followed; another host over plain http
    // and a file address are not, although the first address was fine.
    const Case cases[] = {
        {"/hello", true},
        {server_.Url("/hello"), true},
        {"http://203.0.113.1/hello", false},
        {"file:///etc/passwd", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.to);
        {
            // Released before the request goes out, because the handler needs the same mutex to
            // answer.
            std::lock_guard lock(gateMutex_);
            redirectTo_ = c.to;
        }
        auto r = Request::Get(server_.Url("/redirect"));
        r->Send();
        ASSERT_TRUE(Wait(*r));
        if (c.followed) {
            EXPECT_EQ(r->ResponseCode(), 200);
            EXPECT_EQ(r->Text(), "hello world");
            // Only /hello sets this header, so the headers come from the final answer and not from
            // the redirect.
            EXPECT_EQ(r->GetResponseHeader("X-Custom"), "yes");
        } else {
            EXPECT_TRUE(r->IsNetworkError());
            EXPECT_NE(r->Error().find("Redirect refused"), std::string::npos) << r->Error();
            EXPECT_EQ(r->Text(), "");
        }
    }
}

TEST_F(Http, TenParallelRequestsRunAtOnce) {
    std::vector<Ref<Request>> requests;
    for (int i = 0; i < 10; ++i) {
        requests.push_back(Request::Get(server_.Url("/gate?i=" + std::to_string(i))));
        // Sent without waiting for the one before: the gate opens only for ten at once.
        requests.back()->Send();
    }
    ASSERT_TRUE(PollUntil([&] {
        for (auto& r : requests)
            if (!r->IsDone()) return false;
        return true;
    }));
    // The number in each text shows that the answers were not mixed up between requests.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(requests[i]->Text(), "together:" + std::to_string(i));
}

TEST_F(Http, SequentialRequestsReuseTheConnection) {
    std::set<std::string> ports;
    for (int i = 0; i < 3; ++i) {
        auto r = Request::Get(server_.Url("/port"));
        r->Send();
        // Waits for the end of each request, which leaves its connection idle for the next one to
        // take.
        ASSERT_TRUE(Wait(*r));
        ports.insert(r->Text());
    }
    EXPECT_EQ(ports.size(), 1u);
}

TEST_F(Http, BodyStreamsToASinkAndASinkFailureFailsTheRequest) {
    // The process id keeps test runs at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("vorn_http_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / "big.bin";
    {
        // Closed at the end of this block, which flushes it before the file is read back.
        std::ofstream out(path, std::ios::binary);
        auto r = Request::Get(server_.Url("/big"));
        std::int64_t maxSeen = 0;
        // Called on the network thread; the test reads maxSeen only once the request is done.
        r->SetBodySink([&](const char* data, std::size_t n) {
            out.write(data, static_cast<std::streamsize>(n));
            maxSeen = std::max<std::int64_t>(maxSeen, n);
        });
        r->Send();
        ASSERT_TRUE(Wait(*r));
        EXPECT_FALSE(r->IsNetworkError());
        EXPECT_EQ(r->Text(), "");  // nothing kept in memory
        EXPECT_EQ(r->ContentLength(), 1 << 20);
        EXPECT_EQ(r->DownloadedBytes(), 1 << 20);
        EXPECT_LT(maxSeen, 1 << 20);  // arrived in pieces
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of a megabyte each.
    EXPECT_TRUE(got.str() == BigBody());

    std::filesystem::remove_all(dir);

    // Whatever the sink or the end of the body throws fails the request with its reason.
    struct Case {
        const char* label;
        vorn::http::BodySink sink;
        vorn::http::BodyEnd end;
        const char* error;
    };
    // A thrown int carries no text, so a fixed message stands in for the reason; an exception's
    // own text is passed on unchanged. The first two cases have no end callback.
    const Case cases[] = {
        {"sink throws", [](const char*, std::size_t) { throw vorn::IOException("disk full"); }, nullptr, "disk full"},
        {"sink throws a non-exception", [](const char*, std::size_t) { throw 7; }, nullptr, "the body sink failed"},
        {"end throws", [](const char*, std::size_t) {}, [](long) { throw vorn::IOException("cannot store it"); },
         "cannot store it"},
        {"end throws a non-exception", [](const char*, std::size_t) {}, [](long) { throw 7; }, "the body sink failed"},
    };
    for (const Case& c : cases) {
        auto failing = Request::Get(server_.Url("/big"));
        failing->SetBodySink(c.sink, c.end);
        failing->Send();
        ASSERT_TRUE(Wait(*failing)) << c.label;
        EXPECT_TRUE(failing->IsNetworkError()) << c.label;
        EXPECT_EQ(failing->Error(), c.error) << c.label;
    }
}

// A limiter's waiting requests start on the network thread as slots free: all six are answered with no
// frame (no Poll) in between, never more than two at once; a request sent first jumps the queue.
TEST_F(Http, LimiterStartsWaitingRequestsWithoutAFrame) {
    auto limiter = vorn::http::Limiter::Create(2);
    std::vector<Ref<Request>> requests;
    // With two slots, four of the six have to wait.
    for (int i = 0; i < 6; ++i) {
        requests.push_back(Request::Get(server_.Url("/busy?i=" + std::to_string(i))));
        requests.back()->SetLimiter(limiter);
        requests.back()->Send();
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Polling here would defeat the test, as a poll could be what starts the waiting requests.
    while (Clock::now() < deadline) {
        {
            std::lock_guard lock(gateMutex_);
            if (answered_ == 6) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        std::lock_guard lock(gateMutex_);
        ASSERT_EQ(answered_, 6) << "waiting requests only started at a poll";
        // Exactly 2: the limit held, and both slots were in use at the same time.
        EXPECT_EQ(maxInside_, 2);
    }
    // The answers are in, but the requests still need polls to complete on this thread.
    ASSERT_TRUE(PollUntil([&] { return Client::ActiveCount() == 0; }));
    for (auto& r : requests) EXPECT_EQ(r->Text(), "done");

    // One slot: the request sent first-in-line goes right after the running one.
    auto one = vorn::http::Limiter::Create(1);
    {
        std::lock_guard lock(gateMutex_);
        // Drops the six arrivals of the first part, so that only the new order is compared.
        arrivals_.clear();
    }
    std::vector<Ref<Request>> queued;
    for (const char* id : {"a", "b", "c", "d"}) {
        queued.push_back(Request::Get(server_.Url(std::string("/busy?i=") + id)));
        // The second argument puts "d" at the front of the queue. "a" has the only slot and keeps
        // it for at least 40 ms while the others are queued, so b and c wait behind d and the
        // order is a, d, b, c.
        queued.back()->SetLimiter(one, std::string(id) == "d");
        queued.back()->Send();
    }
    ASSERT_TRUE(PollUntil([&] { return Client::ActiveCount() == 0; }));
    // The handlers append to arrivals_ under this mutex.
    std::lock_guard lock(gateMutex_);
    EXPECT_EQ(arrivals_, (std::vector<std::string>{"a", "d", "b", "c"}));
}

TEST_F(Http, BodyCapFailsALargerAnswerAnnouncedOrNot) {
    struct Case {
        const char* path;
        std::int64_t cap;
        bool ok;
    };
    // In the second case the count passes 100000 within the second block, as two blocks make
    // 131072 bytes. The last case shows that the limit itself is still allowed.
    const Case cases[] = {
        {"/big", 1000, false},            // Content-Length says so before a byte of body
        {"/chunked-big", 100000, false},  // counted as it arrives
        {"/big", 1 << 20, true},          // exactly the cap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
        auto r = Request::Get(server_.Url(c.path));
        r->SetMaxBodyBytes(c.cap);
        r->Send();
        ASSERT_TRUE(Wait(*r));
        EXPECT_EQ(r->IsNetworkError(), !c.ok) << r->Error();
        if (c.ok) {
            EXPECT_EQ(r->Text().size(), 1u << 20);
        } else {
            EXPECT_NE(r->Error().find("larger than the limit"), std::string::npos) << r->Error();
            // The part kept in memory stays within the cap even when the request fails.
            EXPECT_LE(static_cast<std::int64_t>(r->Text().size()), c.cap);
        }
    }
}

// A trickle (one byte every 50 ms) always has a byte within the no-bytes time-out; the low-speed floor
// ends it.
TEST_F(Http, LowSpeedFloorEndsATrickleTheNoBytesTimeOutLetsThrough) {
    auto noBytes = Request::Get(server_.Url("/trickle"));
    // The gaps of about 50 ms are a tenth of this time-out, so it never runs out.
    noBytes->SetNoBytesTimeout(0.5);
    noBytes->Send();
    auto floor = Request::Get(server_.Url("/trickle"));
    floor->SetNoBytesTimeout(0.5);
    // The trickle brings at most 20 bytes a second, far under 1000.
    floor->SetLowSpeedLimit(1000, 1);
    floor->Send();
    ASSERT_TRUE(Wait(*floor));
    EXPECT_TRUE(floor->IsTimedOut()) << floor->Error();
    EXPECT_TRUE(floor->IsNetworkError());
    // Sent first and with the same no-bytes time-out, yet still running: the floor alone ended the
    // other one.
    EXPECT_FALSE(noBytes->IsDone()) << noBytes->Error();
    EXPECT_GT(noBytes->DownloadedBytes(), 0);
}

// The sink runs on the network thread; once Abort returns it never runs again.
TEST_F(Http, SinkRunsOffTheMainThreadAndNotAfterAbort) {
    // Atomic, because the sink changes them on the network thread while this thread reads them.
    std::atomic<int> calls{0};
    std::atomic<bool> offMain{true};
    const auto mainThread = std::this_thread::get_id();
    auto r = Request::Get(server_.Url("/trickle"));
    r->SetBodySink([&](const char*, std::size_t) {
        if (std::this_thread::get_id() == mainThread) offMain = false;
        ++calls;
    });
    r->Send();
    // Waits without polling, so the sink has to be called without any help from a frame.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (calls < 3 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(calls.load(), 3);
    r->Abort();
    // Read after Abort has returned; from here on the count must stand still.
    const int atAbort = calls;
    // Time for about four more bytes of the trickle, had the transfer gone on.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Client::Poll();
    EXPECT_EQ(calls.load(), atAbort);
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(r->IsAborted());
}

// A status line with terminal control bytes: the error text holds them escaped.
TEST_F(Http, ControlBytesFromTheServerAreEscapedInTheError) {
    // A bare socket lets the test send a status line with any bytes it likes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still 0 here, so the system picks a free one, and getsockname below writes it
    // into the address.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    // Listening starts before the client connects, so a connection waits in the queue even if the
    // thread has not reached accept yet.
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    std::thread answer([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) return;
        char buffer[2048];
        (void)::read(c, buffer, sizeof buffer);
        const std::string reply =
            "HTTP/1.1 500 \x1b]0;owned\x07\x1b[2J\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::write(c, reply.data(), reply.size());
        ::close(c);
    });
    auto r = Request::Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    r->Send();
    // Kept and asserted only after the join: an ASSERT that returned earlier would destroy a
    // joinable thread, which terminates the program.
    const bool done = Wait(*r);
    answer.join();
    ::close(listener);
    ASSERT_TRUE(done);
    EXPECT_TRUE(r->IsHttpError());
    EXPECT_EQ(r->Error().find('\x1b'), std::string::npos) << r->Error();
    // The doubled backslashes look for the four visible characters \x1b in the text, not for the
    // control byte.
    EXPECT_NE(r->Error().find("\\x1b]0;owned\\x07"), std::string::npos) << r->Error();
}

}  // namespace
