#pragma once
// HTTP GET over libcurl. One network thread drives every transfer through a single multi handle
// (curl_multi_poll, woken when the main thread hands it work), so bytes move at the network's speed
// whatever the frame rate. Completions and progress come back to the main thread: the engine's early
// update (Client::Poll) completes finished requests in the order the network thread finished them.
//
//   auto req = http::Request::Get("https://cdn.example/app.json");
//   req->SetRequestHeader("Accept", "application/json");
//   req->SetMaxBodyBytes(1 << 20);   // a larger answer fails the request
//   co_await req->Send();            // or watch IsDone() / Completed()
//   if (req->IsNetworkError() || req->IsHttpError()) ... req->Error() ...
//   co_await http::WithCancellation(req, token);   // a canceled token aborts it
//
// Only http and https are spoken; TLS is always verified; plain http is refused for every host but
// loopback, before connecting and on redirects.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rt/Ref.h"
#include "platform/task/AsyncOperation.h"
#include "platform/task/Cancellation.h"

namespace vorn::http {

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// Response headers by name, compared without regard to case. A header sent
// more than once holds its values joined by ", ".
using HeaderMap = std::map<std::string, std::string, CaseInsensitiveLess>;

// Receives the body as it arrives, instead of keeping it in memory. It runs on the network thread:
// it must not touch main-thread objects (hand the bytes to a thread of its own, or keep them where
// the main thread reads them only after completion). Once the request is done, aborted or destroyed
// it is not called again, and Abort() returns only after a call in progress has ended. An exception
// it throws aborts the transfer with the exception's text as error. What it reaches must outlive the
// network thread (see Client::KeepUntilExit).
using BodySink = std::function<void(const char* data, std::size_t size)>;
// Called once on the network thread, after the last body byte of a complete answer (the status
// given), before the completion reaches the main thread. Not called for failed or aborted transfers.
// An exception it throws fails the request with the exception's text.
using BodyEnd = std::function<void(long status)>;

// Requests sent with one limiter run at most `maxRunning` at a time; the others wait on the network
// thread and start the moment one of them finishes, without waiting for a frame.
class Limiter {
public:
    static std::shared_ptr<Limiter> Create(int maxRunning);
    int MaxRunning() const { return maxRunning_; }

private:
    explicit Limiter(int maxRunning) : maxRunning_(maxRunning) {}
    friend struct Network;
    int maxRunning_;
    int running_ = 0;  // network thread
};

class Request : public task::AsyncOperation {
public:
    static Ref<Request> Get(std::string url);
    ~Request() override;

    // Set before Send.
    void SetRequestHeader(std::string name, std::string value);
    // Whole transfer, in seconds; 0 (or below, or not a number) = none, and at most a year.
    void SetTimeout(double seconds) { timeout_ = TimeoutSeconds(seconds); }
    // Fails the transfer when no byte arrived for this many seconds; 0 = none, as above.
    void SetNoBytesTimeout(double seconds) { noBytesTimeout_ = TimeoutSeconds(seconds); }
    // Fails the transfer (as timed out) when it averages less than `bytesPerSecond` over `seconds`.
    void SetLowSpeedLimit(long bytesPerSecond, long seconds) {
        lowSpeedBytes_ = bytesPerSecond;
        lowSpeedSeconds_ = seconds;
    }
    // A body (announced or received) larger than this fails the request; 0 = no cap.
    void SetMaxBodyBytes(std::int64_t bytes) { maxBodyBytes_ = bytes; }
    void SetBodySink(BodySink sink, BodyEnd end = nullptr) {
        sink_ = std::move(sink);
        end_ = std::move(end);
    }
    // Waits for a slot of the limiter; `first` puts it ahead of the requests already waiting.
    void SetLimiter(std::shared_ptr<Limiter> limiter, bool first = false) {
        limiter_ = std::move(limiter);
        first_ = first;
    }

    // Starts the transfer. A refused address completes the request at once
    // (network error) without touching the network. Sending twice throws.
    Ref<Request> Send();
    // Stops the transfer; the request completes at once as aborted (network error).
    void Abort();

    const std::string& Url() const { return url_; }
    bool IsSent() const { return sent_; }
    // No complete HTTP answer: refused address, connection, TLS, time-out, abort, sink failure, body cap.
    bool IsNetworkError() const { return networkError_; }
    // An answer with status 400 or above.
    bool IsHttpError() const { return IsDone() && !networkError_ && responseCode_ >= 400; }
    bool IsAborted() const { return aborted_; }
    bool IsTimedOut() const { return timedOut_; }
    // Empty when the request succeeded (or is still running). Text from the server is escaped.
    [[nodiscard]] const std::string& Error() const { return error_; }

    long ResponseCode() const { return responseCode_; }
    // Headers of the last response (after redirects, those of the final one); set on completion.
    const HeaderMap& ResponseHeaders() const { return responseHeaders_; }
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    // The body when no sink was set.
    const std::string& Text() const { return body_; }
    std::string TakeText() { return std::move(body_); }

    // Body bytes received of the current response; content length -1 when unknown. Updated on the
    // main thread at every poll; Progress() follows them when the length is known. Completed() is
    // raised on the main thread, inside Poll, Send or Abort.
    std::int64_t DownloadedBytes() const { return downloadedBytes_; }
    std::int64_t ContentLength() const { return contentLength_; }

private:
    // Converted to milliseconds later: a value no clock can count would not fit.
    static double TimeoutSeconds(double s) { return s > 0 ? std::min(s, 365.0 * 24 * 3600) : 0; }
    friend struct Transfer;
    friend struct ClientImpl;
    explicit Request(std::string url) : url_(std::move(url)) {}

    void Fail(std::string error);

    std::string url_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    double timeout_ = 0, noBytesTimeout_ = 0;
    long lowSpeedBytes_ = 0, lowSpeedSeconds_ = 0;
    std::int64_t maxBodyBytes_ = 0;
    BodySink sink_;
    BodyEnd end_;
    std::shared_ptr<Limiter> limiter_;
    bool first_ = false;

    bool sent_ = false;
    bool networkError_ = false, aborted_ = false, timedOut_ = false;
    std::string error_;
    long responseCode_ = 0;
    HeaderMap responseHeaders_;
    std::string body_;
    std::int64_t downloadedBytes_ = 0, contentLength_ = -1;

    struct Transfer* transfer_ = nullptr;  // while running
};

namespace detail {

class RequestAwaiter {
public:
    RequestAwaiter(Ref<Request> request, task::CancellationToken token) noexcept
        : request_(std::move(request)), token_(std::move(token)) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> h);
    Ref<Request> await_resume();

private:
    Ref<Request> request_;
    task::CancellationToken token_;
    task::CancellationTokenRegistration registration_;
    std::coroutine_handle<> handle_;
    bool canceled_ = false;
};

}  // namespace detail

// Awaits a sent request; when `token` is canceled first, the request is
// aborted and the await throws OperationCanceledException. (Plain
// `co_await request` waits without a token.)
inline detail::RequestAwaiter WithCancellation(Ref<Request> request, task::CancellationToken token) noexcept {
    return detail::RequestAwaiter(std::move(request), std::move(token));
}

// The shared transfer engine.
class Client {
public:
    // Completes finished requests and updates progress on the main thread. Registered as an
    // early-update frame hook on first use; tests may call it directly.
    static void Poll();
    // Aborts every running request, stops the network thread and releases the multi handle. The
    // client starts again on the next Send. A process may also end without it: the network thread
    // stops when the client's state goes, the transfers it still had are dropped, and requests sent
    // after that fail at once.
    static void Shutdown();
    // Keeps `resource` until the network thread has stopped for good at process exit (Shutdown keeps
    // it): what body sinks call into, such as a pool of worker threads, goes only after the thread that
    // calls them, whatever order the statics go in.
    static void KeepUntilExit(std::shared_ptr<void> resource);
    // Requests sent and not yet done.
    static std::size_t ActiveCount();

    // Empty when `url` may be fetched: http or https, and plain http only for
    // loopback hosts. Otherwise the reason it is refused.
    [[nodiscard]] static std::string CheckUrl(std::string_view url);
    static bool IsLoopbackHost(std::string_view host);

    static constexpr long kMaxRedirects = 10;
};

}  // namespace vorn::http
