#pragma once
// HTTP GET over libcurl. All transfers share one multi handle that the
// engine polls once per frame on the main thread (early update), so every
// callback of a request runs on the main thread inside Client::Poll.
//
//   auto req = http::Request::Get("https://cdn.example/app.json");
//   req->SetRequestHeader("Accept", "application/json");
//   co_await req->Send();          // or watch IsDone() / Completed()
//   if (req->IsNetworkError() || req->IsHttpError()) ... req->Error() ...
//   co_await http::WithCancellation(req, token);   // a canceled token aborts it
//
// Only http and https are spoken; TLS is always verified; plain http is
// refused for every host but loopback, before connecting and on redirects.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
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

// Receives the body as it arrives (instead of keeping it in memory). An
// exception it throws aborts the transfer with the exception's text as error.
using BodySink = std::function<void(const char* data, std::size_t size)>;

class Request : public task::AsyncOperation {
public:
    static Ref<Request> Get(std::string url);
    ~Request() override;

    // Set before Send.
    void SetRequestHeader(std::string name, std::string value);
    // Whole transfer, in seconds; 0 = none.
    void SetTimeout(double seconds) { timeout_ = seconds; }
    // Fails the transfer when no byte arrived for this many seconds; 0 = none.
    void SetNoBytesTimeout(double seconds) { noBytesTimeout_ = seconds; }
    void SetBodySink(BodySink sink) { sink_ = std::move(sink); }

    // Starts the transfer. A refused address completes the request at once
    // (network error) without touching the network. Sending twice throws.
    Ref<Request> Send();
    // Stops the transfer; the request completes as aborted (network error).
    void Abort();

    const std::string& Url() const { return url_; }
    bool IsSent() const { return sent_; }
    // No complete HTTP answer: refused address, connection, TLS, time-out, abort, sink failure.
    bool IsNetworkError() const { return networkError_; }
    // An answer with status 400 or above.
    bool IsHttpError() const { return IsDone() && !networkError_ && responseCode_ >= 400; }
    bool IsAborted() const { return aborted_; }
    bool IsTimedOut() const { return timedOut_; }
    // Empty when the request succeeded (or is still running).
    [[nodiscard]] const std::string& Error() const { return error_; }

    long ResponseCode() const { return responseCode_; }
    // Headers of the last response (after redirects, those of the final one).
    const HeaderMap& ResponseHeaders() const { return responseHeaders_; }
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    // The body when no sink was set.
    const std::string& Text() const { return body_; }
    std::string TakeText() { return std::move(body_); }

    // Body bytes received of the current response; content length -1 when unknown.
    // Progress() follows them when the length is known. Completed() is raised
    // on the main thread, inside Poll, Send or Abort.
    std::int64_t DownloadedBytes() const { return downloadedBytes_; }
    std::int64_t ContentLength() const { return contentLength_; }

private:
    friend class Client;
    friend struct Transfer;
    friend struct ClientImpl;
    explicit Request(std::string url) : url_(std::move(url)) {}

    void Fail(std::string error);
    void Finish();

    std::string url_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    double timeout_ = 0, noBytesTimeout_ = 0;
    BodySink sink_;

    bool sent_ = false;
    bool networkError_ = false, aborted_ = false, timedOut_ = false;
    std::string error_;
    long responseCode_ = 0;
    std::string reason_;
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
    // Runs the transfers and completes finished ones. Registered as an
    // early-update frame hook on first use; tests may call it directly.
    static void Poll();
    // Aborts every running request and releases the multi handle.
    static void Shutdown();
    static std::size_t ActiveCount();

    // Empty when `url` may be fetched: http or https, and plain http only for
    // loopback hosts. Otherwise the reason it is refused.
    [[nodiscard]] static std::string CheckUrl(std::string_view url);
    static bool IsLoopbackHost(std::string_view host);

    static constexpr long kMaxRedirects = 10;
};

}  // namespace vorn::http
