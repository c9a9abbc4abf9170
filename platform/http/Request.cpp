#include "platform/http/Request.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "platform/engine/FrameHooks.h"
#include "platform/rt/Exception.h"

namespace vorn::http {

using Clock = std::chrono::steady_clock;

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const noexcept {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

struct CurlUrlDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
using UrlHandle = std::unique_ptr<CURLU, CurlUrlDeleter>;

std::string UrlPart(CURLU* h, CURLUPart part) {
    char* s = nullptr;
    if (curl_url_get(h, part, &s, 0) != CURLUE_OK || !s) return {};
    std::string out(s);
    curl_free(s);
    return out;
}

// Empty when the parsed address may be fetched, otherwise why not.
std::string CheckParsed(CURLU* h) {
    std::string scheme = UrlPart(h, CURLUPART_SCHEME);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https")) return "Unsupported protocol: " + scheme;
    if (EqualsNoCase(scheme, "http")) {
        std::string host = UrlPart(h, CURLUPART_HOST);
        if (!Client::IsLoopbackHost(host)) return "Plain http is only allowed for loopback hosts: " + host;
    }
    return {};
}

UrlHandle ParseUrl(const std::string& url, std::string& error) {
    UrlHandle h(curl_url());
    if (!h) {
        error = "Out of memory";
        return nullptr;
    }
    CURLUcode rc = curl_url_set(h.get(), CURLUPART_URL, url.c_str(), 0);
    if (rc != CURLUE_OK) {
        error = std::string("Invalid URL: ") + curl_url_strerror(rc);
        return nullptr;
    }
    error = CheckParsed(h.get());
    if (!error.empty()) return nullptr;
    return h;
}

}  // namespace

// One running transfer: the easy handle and what its callbacks need.
struct Transfer {
    Ref<Request> request;
    CURL* easy = nullptr;
    UrlHandle url;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Clock::time_point lastBytes;
    std::string refusal;    // redirect target refused by the address policy
    std::string sinkError;  // what the body sink threw
    bool inMulti = false;
    bool abortRequested = false;

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {

struct ClientState {
    CURLM* multi = nullptr;
    engine::FrameHooks::Token hook = 0;
    std::vector<Transfer*> active;  // owned; in send order
    bool inPerform = false;
};

ClientState& State() {
    static ClientState s;
    return s;
}

void EnsureClient() {
    auto& s = State();
    if (s.multi) return;
    static bool globalInit = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!globalInit) throw InvalidOperationException("HTTP client could not be initialised");
    s.multi = curl_multi_init();
    if (!s.multi) throw InvalidOperationException("HTTP client could not be initialised");
    s.hook = engine::FrameHooks::Add(engine::FramePhase::EarlyUpdate, 0, [] { Client::Poll(); });
}

}  // namespace

struct ClientImpl {
    // Takes the transfer out of the multi handle and frees it.
    static void Detach(Transfer* t) {
        auto& s = State();
        if (t->inMulti) curl_multi_remove_handle(s.multi, t->easy);
        s.active.erase(std::remove(s.active.begin(), s.active.end(), t), s.active.end());
        t->request->transfer_ = nullptr;
        delete t;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        if (t->abortRequested) return 0;
        t->lastBytes = Clock::now();
        Request& r = *t->request;
        std::string_view line(data, n);
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
            // A new response (after a redirect or an interim answer): start over.
            r.responseHeaders_.clear();
            r.reason_ = std::string(Trim(line));
            r.downloadedBytes_ = 0;
            r.contentLength_ = -1;
            // "HTTP/1.1 302 Found": the code decides whether a Location is followed.
            long code = 0;
            auto space = line.find(' ');
            for (std::size_t i = space == std::string_view::npos ? line.size() : space + 1;
                 i < line.size() && line[i] >= '0' && line[i] <= '9' && code < 1000; ++i)
                code = code * 10 + (line[i] - '0');
            r.responseCode_ = code;
            return n;
        }
        std::string_view trimmed = Trim(line);
        if (trimmed.empty()) {
            curl_off_t length = -1;
            if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
                r.contentLength_ = length;
            return n;
        }
        auto colon = trimmed.find(':');
        if (colon == std::string_view::npos || colon == 0) return n;
        std::string name(Trim(trimmed.substr(0, colon)));
        std::string value(Trim(trimmed.substr(colon + 1)));

        if (r.responseCode_ >= 300 && r.responseCode_ < 400 && r.responseCode_ != 304 &&
            EqualsNoCase(name, "Location")) {
            // Check the redirect target before the transfer follows it.
            char* current = nullptr;
            curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &current);
            UrlHandle target(curl_url());
            CURLUcode rc =
                target ? curl_url_set(target.get(), CURLUPART_URL, current ? current : "", 0) : CURLUE_OUT_OF_MEMORY;
            if (rc == CURLUE_OK) rc = curl_url_set(target.get(), CURLUPART_URL, value.c_str(), 0);
            if (rc != CURLUE_OK) {
                t->refusal = std::string("Invalid redirect: ") + curl_url_strerror(rc);
                return 0;
            }
            std::string why = CheckParsed(target.get());
            if (!why.empty()) {
                t->refusal = "Redirect refused: " + why;
                return 0;
            }
        }

        auto it = r.responseHeaders_.find(name);
        if (it == r.responseHeaders_.end())
            r.responseHeaders_.emplace(std::move(name), std::move(value));
        else
            it->second += ", " + value;
        return n;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        if (t->abortRequested) return 0;
        t->lastBytes = Clock::now();
        Request& r = *t->request;
        if (r.sink_) {
            try {
                r.sink_(data, n);
            } catch (...) {
                t->sinkError = ExceptionText(std::current_exception());
                return 0;
            }
        } else {
            r.body_.append(data, n);
        }
        r.downloadedBytes_ += static_cast<std::int64_t>(n);
        if (r.contentLength_ > 0)
            r.SetProgress(static_cast<float>(static_cast<double>(r.downloadedBytes_) / r.contentLength_));
        return n;
    }

    static void SetupEasy(Transfer& t) {
        Request& r = *t.request;
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_CURLU, t.url.get());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, Client::kMaxRedirects);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Direct connections only: the address checked is the address connected to.
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Larger reads than the 16 KiB default: fewer callbacks per megabyte on fast links.
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 128L * 1024L);
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        if (r.timeout_ > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(r.timeout_ * 1000)));
        for (auto& [name, value] : r.requestHeaders_) {
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.headers = curl_slist_append(t.headers, line.c_str());
        }
        if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    }

    // Fills the request's outcome from a finished transfer, frees it and completes the request.
    static void Complete(Transfer* t, CURLcode code) {
        Ref<Request> r = t->request;
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        r->responseCode_ = status;
        std::string error;
        if (t->abortRequested) {
            r->aborted_ = true;
            error = "Request aborted";
        } else if (code != CURLE_OK) {
            if (!t->refusal.empty())
                error = t->refusal;
            else if (!t->sinkError.empty())
                error = t->sinkError;
            else
                error = t->errorBuffer[0] ? std::string(t->errorBuffer) : std::string(curl_easy_strerror(code));
            if (code == CURLE_OPERATION_TIMEDOUT) r->timedOut_ = true;
        }
        Detach(t);
        if (code != CURLE_OK || r->aborted_) {
            r->Fail(std::move(error));
            return;
        }
        if (status >= 400) r->error_ = r->reason_.empty() ? fmt::format("HTTP {}", status) : r->reason_;
        r->Finish();
    }
};

Ref<Request> Request::Get(std::string url) { return AdoptRef(new Request(std::move(url))); }

Request::~Request() = default;

void Request::SetRequestHeader(std::string name, std::string value) {
    if (sent_) throw InvalidOperationException("request already sent");
    if (name.empty() || name.find_first_of(":\r\n") != std::string::npos)
        throw ArgumentException("invalid header name: " + name);
    if (value.find_first_of("\r\n") != std::string::npos) throw ArgumentException("invalid header value");
    requestHeaders_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> Request::GetResponseHeader(std::string_view name) const {
    auto it = responseHeaders_.find(name);
    if (it == responseHeaders_.end()) return std::nullopt;
    return it->second;
}

Ref<Request> Request::Send() {
    if (sent_) throw InvalidOperationException("request already sent");
    sent_ = true;
    std::string error;
    UrlHandle url = ParseUrl(url_, error);
    if (!url) {
        Fail(std::move(error));
        return Ref<Request>(this);
    }
    EnsureClient();
    auto& s = State();
    auto t = std::make_unique<Transfer>();
    t->request = Ref<Request>(this);
    t->url = std::move(url);
    t->easy = curl_easy_init();
    if (!t->easy) {
        Fail("Out of memory");
        return Ref<Request>(this);
    }
    ClientImpl::SetupEasy(*t);
    t->lastBytes = Clock::now();
    transfer_ = t.get();
    s.active.push_back(t.get());
    Transfer* raw = t.release();
    // Curl forbids adding handles from its own callbacks; the next Poll adds it.
    if (!s.inPerform) {
        if (curl_multi_add_handle(s.multi, raw->easy) != CURLM_OK) {
            ClientImpl::Detach(raw);
            Fail("Could not start the transfer");
            return Ref<Request>(this);
        }
        raw->inMulti = true;
    }
    return Ref<Request>(this);
}

void Request::Abort() {
    if (IsDone()) return;
    if (transfer_) {
        transfer_->abortRequested = true;
        // Inside curl's callbacks the handle cannot be removed; Poll completes it.
        if (State().inPerform) return;
        ClientImpl::Detach(transfer_);
    }
    sent_ = true;
    aborted_ = true;
    Fail("Request aborted");
}

void Request::Fail(std::string error) {
    networkError_ = true;
    error_ = std::move(error);
    Finish();
}

void Request::Finish() { Complete(); }

void Client::Poll() {
    auto& s = State();
    if (!s.multi) return;
    for (Transfer* t : s.active)
        if (!t->inMulti && !t->abortRequested && curl_multi_add_handle(s.multi, t->easy) == CURLM_OK) t->inMulti = true;

    int running = 0;
    s.inPerform = true;
    curl_multi_perform(s.multi, &running);
    s.inPerform = false;

    // Gather first: completion handlers may send, abort or shut down.
    std::vector<std::pair<Ref<Request>, CURLcode>> finished;
    while (true) {
        int left = 0;
        CURLMsg* msg = curl_multi_info_read(s.multi, &left);
        if (!msg) break;
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        finished.emplace_back(static_cast<Transfer*>(priv)->request, msg->data.result);
    }
    auto now = Clock::now();
    std::vector<Ref<Request>> stalled, aborted;
    for (Transfer* t : s.active) {
        bool listed = std::any_of(finished.begin(), finished.end(), [t](auto& f) { return f.first->transfer_ == t; });
        if (listed) continue;
        if (t->abortRequested) {
            aborted.push_back(t->request);
        } else if (t->request->noBytesTimeout_ > 0 &&
                   std::chrono::duration<double>(now - t->lastBytes).count() >= t->request->noBytesTimeout_) {
            stalled.push_back(t->request);
        }
    }

    for (auto& [r, code] : finished)
        if (r->transfer_) ClientImpl::Complete(r->transfer_, code);
    for (auto& r : aborted) r->Abort();
    for (auto& r : stalled) {
        if (!r->transfer_) continue;
        ClientImpl::Detach(r->transfer_);
        r->timedOut_ = true;
        r->Fail(fmt::format("No data received for {} seconds", r->noBytesTimeout_));
    }
}

void Client::Shutdown() {
    auto& s = State();
    if (s.inPerform) throw InvalidOperationException("HTTP client shut down from inside a transfer callback");
    // Completion handlers may send new requests; those are aborted too.
    while (!s.active.empty()) {
        Ref<Request> r = s.active.front()->request;
        r->Abort();
    }
    if (s.multi) {
        curl_multi_cleanup(s.multi);
        s.multi = nullptr;
        engine::FrameHooks::Remove(s.hook);
        s.hook = 0;
    }
}

std::size_t Client::ActiveCount() { return State().active.size(); }

std::string Client::CheckUrl(std::string_view url) {
    std::string error;
    ParseUrl(std::string(url), error);
    return error;
}

bool Client::IsLoopbackHost(std::string_view host) {
    if (EqualsNoCase(host, "localhost")) return true;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        std::string inner(host.substr(1, host.size() - 2));
        in6_addr a6{};
        if (inet_pton(AF_INET6, inner.c_str(), &a6) != 1) return false;
        if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
    }
    std::string h(host);
    in_addr a4{};
    if (inet_pton(AF_INET, h.c_str(), &a4) != 1) return false;
    return (ntohl(a4.s_addr) >> 24) == 127;
}

namespace detail {

bool RequestAwaiter::await_ready() {
    if (!request_) return true;
    if (!request_->IsDone() && token_.IsCancellationRequested()) {
        canceled_ = true;
        request_->Abort();
    }
    return request_->IsDone();
}

void RequestAwaiter::await_suspend(std::coroutine_handle<> h) {
    handle_ = h;
    request_->Completed().Add([this](task::AsyncOperation&) { handle_.resume(); });
    if (token_.CanBeCanceled())
        registration_ = token_.Register([this] {
            canceled_ = true;
            // Completes the request, which resumes the awaiter; touch nothing after.
            Ref<Request> r = request_;
            r->Abort();
        });
}

Ref<Request> RequestAwaiter::await_resume() {
    registration_.Dispose();
    if (!request_) throw NullReferenceException("The awaited request is null.");
    if (canceled_) task::ThrowCanceled();
    return std::move(request_);
}

}  // namespace detail

}  // namespace vorn::http
