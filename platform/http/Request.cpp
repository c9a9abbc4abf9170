#include "platform/http/Request.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/engine/Engine.h"
#include "platform/engine/FrameHooks.h"
#include "platform/rt/Exception.h"
#include "platform/rt/SafeText.h"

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

std::shared_ptr<Limiter> Limiter::Create(int maxRunning) {
    return std::shared_ptr<Limiter>(new Limiter(std::max(1, maxRunning)));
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
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
        return "Unsupported protocol: " + EscapeControl(scheme, false);
    if (EqualsNoCase(scheme, "http")) {
        std::string host = UrlPart(h, CURLUPART_HOST);
        if (!Client::IsLoopbackHost(host))
            return "Plain http is only allowed for loopback hosts: " + EscapeControl(host, false);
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

void GlobalInit() {
    // Not thread-safe in libcurl: done once, on the first Send, before the network thread exists.
    static bool ok = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!ok) throw InvalidOperationException("HTTP client could not be initialised");
}

}  // namespace

// One transfer. Made on the main thread by Send and handed to the network thread, which owns the
// curl side until it posts the transfer as finished; from then on only the main thread touches it.
struct Transfer {
    // Main thread only.
    Ref<Request> request;

    // Fixed before the hand-over.
    std::uint64_t id = 0;
    UrlHandle url;
    std::vector<std::string> headerLines;
    double timeout = 0, noBytesTimeout = 0;
    long lowSpeedBytes = 0, lowSpeedSeconds = 0;
    std::int64_t maxBody = 0;
    BodySink sink;
    BodyEnd end;
    std::shared_ptr<Limiter> limiter;
    bool first = false;

    // Network thread until finished, then main thread.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Clock::time_point lastBytes;
    bool running = false;  // in the multi handle
    std::string refusal;   // redirect target refused by the address policy, body over the cap
    std::string sinkError;
    HeaderMap responseHeaders;
    std::string reason;
    long code = 0;
    std::string body;
    std::int64_t received = 0;
    // The outcome, set before the transfer is posted as finished.
    CURLcode result = CURLE_OK;
    bool stalled = false;  // no bytes for noBytesTimeout
    bool abortedOnNetwork = false;

    // Shared.
    std::atomic<bool> abort{false};
    std::atomic<std::int64_t> downloaded{0}, contentLength{-1};
    std::mutex sinkMutex;  // held by the network thread while the sink runs

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

// The network thread and its hand-over queues.
struct Network {
    CURLM* multi = nullptr;
    std::thread thread;

    // Main → network.
    std::mutex commandMutex;
    std::vector<Transfer*> submitted;
    std::vector<std::uint64_t> aborts;
    bool stop = false;

    // Network → main, in the order they finished.
    std::mutex doneMutex;
    std::vector<Transfer*> done;

    // Network thread only.
    std::unordered_map<std::uint64_t, Transfer*> owned;  // queued or running
    std::unordered_map<Limiter*, std::deque<Transfer*>> waiting;

    void Wake() { curl_multi_wakeup(multi); }

    void Post(Transfer* t) {
        owned.erase(t->id);
        std::lock_guard lock(doneMutex);
        done.push_back(t);
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);

    void SetupEasy(Transfer& t) {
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
        if (t.timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(t.timeout * 1000)));
        if (t.lowSpeedBytes > 0 && t.lowSpeedSeconds > 0) {
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, t.lowSpeedBytes);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, t.lowSpeedSeconds);
        }
        for (const std::string& line : t.headerLines) t.headers = curl_slist_append(t.headers, line.c_str());
        if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    }

    void Start(Transfer* t) {
        t->easy = curl_easy_init();
        if (!t->easy) {
            t->result = CURLE_OUT_OF_MEMORY;
            Finish(t);
            return;
        }
        SetupEasy(*t);
        t->lastBytes = Clock::now();
        if (curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
            t->result = CURLE_FAILED_INIT;
            Finish(t);
            return;
        }
        t->running = true;
        if (t->limiter) ++t->limiter->running_;
    }

    // Takes a started or queued transfer out, frees its limiter slot (starting the next waiting
    // transfer of that limiter) and posts it.
    void Finish(Transfer* t) {
        Limiter* limiter = t->limiter.get();
        bool freed = false;
        if (t->running) {
            curl_multi_remove_handle(multi, t->easy);
            t->running = false;
            if (limiter) {
                --limiter->running_;
                freed = true;
            }
        } else if (limiter) {
            auto it = waiting.find(limiter);
            if (it != waiting.end()) std::erase(it->second, t);
        }
        if (t->result == CURLE_OK && !t->stalled && !t->abortedOnNetwork && t->end &&
            !t->abort.load(std::memory_order_acquire)) {
            std::lock_guard lock(t->sinkMutex);
            if (!t->abort.load(std::memory_order_relaxed)) {
                try {
                    t->end(t->code);
                } catch (...) {
                    // The answer is complete; whoever finishes it reports its own failure.
                }
            }
        }
        Post(t);
        if (freed) StartWaiting(limiter);
    }

    void StartWaiting(Limiter* limiter) {
        auto it = waiting.find(limiter);
        while (it != waiting.end() && !it->second.empty() && limiter->running_ < limiter->MaxRunning()) {
            Transfer* next = it->second.front();
            it->second.pop_front();
            Start(next);
        }
        if (it != waiting.end() && it->second.empty()) waiting.erase(it);
    }

    void Submit(Transfer* t) {
        owned.emplace(t->id, t);
        Limiter* limiter = t->limiter.get();
        if (!limiter || (limiter->running_ < limiter->MaxRunning() && !waiting.contains(limiter))) {
            Start(t);
            return;
        }
        auto& queue = waiting[limiter];
        if (t->first)
            queue.push_front(t);
        else
            queue.push_back(t);
        StartWaiting(limiter);
    }

    void AbortById(std::uint64_t id) {
        auto it = owned.find(id);
        if (it == owned.end()) return;  // finished meanwhile
        it->second->abortedOnNetwork = true;
        Finish(it->second);
    }

    void TakeCommands(bool& stopping) {
        std::vector<Transfer*> submits;
        std::vector<std::uint64_t> abortIds;
        {
            std::lock_guard lock(commandMutex);
            submits.swap(submitted);
            abortIds.swap(aborts);
            stopping = stop;
        }
        for (Transfer* t : submits) Submit(t);
        for (std::uint64_t id : abortIds) AbortById(id);
    }

    // Milliseconds until the next no-bytes deadline (capped), and the stalled transfers finished.
    int CheckStalls() {
        const auto now = Clock::now();
        double next = 1.0;
        std::vector<Transfer*> stalled;
        for (auto& [id, t] : owned) {
            if (!t->running || t->noBytesTimeout <= 0) continue;
            const double left = t->noBytesTimeout - std::chrono::duration<double>(now - t->lastBytes).count();
            if (left <= 0)
                stalled.push_back(t);
            else
                next = std::min(next, left);
        }
        for (Transfer* t : stalled) {
            t->stalled = true;
            Finish(t);
        }
        return std::max(1, static_cast<int>(next * 1000));
    }

    void Loop() {
        bool stopping = false;
        while (true) {
            TakeCommands(stopping);
            if (stopping) break;
            int running = 0;
            curl_multi_perform(multi, &running);
            while (true) {
                int left = 0;
                CURLMsg* msg = curl_multi_info_read(multi, &left);
                if (!msg) break;
                if (msg->msg != CURLMSG_DONE) continue;
                void* priv = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
                auto* t = static_cast<Transfer*>(priv);
                t->result = msg->data.result;
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->code);
                Finish(t);
            }
            const int wait = CheckStalls();
            curl_multi_poll(multi, nullptr, 0, wait, nullptr);
        }
        // Stopping: everything still here ends as aborted.
        std::vector<Transfer*> rest;
        for (auto& [id, t] : owned) rest.push_back(t);
        for (Transfer* t : rest) {
            t->abortedOnNetwork = true;
            Finish(t);
        }
        waiting.clear();
    }
};

std::size_t Network::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->abort.load(std::memory_order_relaxed)) return 0;
    t->lastBytes = Clock::now();
    std::string_view line(data, n);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new response (after a redirect or an interim answer): start over.
        t->responseHeaders.clear();
        t->reason = std::string(Trim(line));
        t->received = 0;
        t->downloaded.store(0, std::memory_order_relaxed);
        t->contentLength.store(-1, std::memory_order_relaxed);
        // "HTTP/1.1 302 Found": the code decides whether a Location is followed.
        long code = 0;
        auto space = line.find(' ');
        for (std::size_t i = space == std::string_view::npos ? line.size() : space + 1;
             i < line.size() && line[i] >= '0' && line[i] <= '9' && code < 1000; ++i)
            code = code * 10 + (line[i] - '0');
        t->code = code;
        return n;
    }
    std::string_view trimmed = Trim(line);
    if (trimmed.empty()) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
            t->contentLength.store(length, std::memory_order_relaxed);
            if (t->maxBody > 0 && length > t->maxBody && !(t->code >= 300 && t->code < 400)) {
                t->refusal = fmt::format("response body of {} bytes is larger than the limit of {}", length,
                                         t->maxBody);
                return 0;
            }
        }
        return n;
    }
    auto colon = trimmed.find(':');
    if (colon == std::string_view::npos || colon == 0) return n;
    std::string name(Trim(trimmed.substr(0, colon)));
    std::string value(Trim(trimmed.substr(colon + 1)));

    if (t->code >= 300 && t->code < 400 && t->code != 304 && EqualsNoCase(name, "Location")) {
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

    auto it = t->responseHeaders.find(name);
    if (it == t->responseHeaders.end())
        t->responseHeaders.emplace(std::move(name), std::move(value));
    else
        it->second += ", " + value;
    return n;
}

std::size_t Network::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->abort.load(std::memory_order_relaxed)) return 0;
    t->lastBytes = Clock::now();
    if (t->maxBody > 0 && t->received + static_cast<std::int64_t>(n) > t->maxBody) {
        t->refusal = fmt::format("response body is larger than the limit of {} bytes", t->maxBody);
        return 0;
    }
    if (t->sink) {
        std::lock_guard lock(t->sinkMutex);
        if (t->abort.load(std::memory_order_relaxed)) return 0;
        try {
            t->sink(data, n);
        } catch (const std::exception& e) {
            t->sinkError = e.what();
            return 0;
        } catch (...) {
            t->sinkError = "the body sink failed";
            return 0;
        }
    } else {
        t->body.append(data, n);
    }
    t->received += static_cast<std::int64_t>(n);
    t->downloaded.store(t->received, std::memory_order_relaxed);
    return n;
}

namespace {

// Main-thread state of the client.
struct ClientState {
    std::unique_ptr<Network> network;
    engine::FrameHooks::Token hook = 0;
    std::unordered_set<Transfer*> active;  // sent, not done on the main thread
    std::uint64_t nextId = 0;
    int delivering = 0;  // depth of Poll's completion loop

    ~ClientState() {
        // Process exit: the thread must not outlive its state.
        if (!network) return;
        {
            std::lock_guard lock(network->commandMutex);
            network->stop = true;
        }
        network->Wake();
        if (network->thread.joinable()) network->thread.join();
        curl_multi_cleanup(network->multi);
    }
};

ClientState& State() {
    static ClientState s;
    return s;
}

// A test's engine reset leaves no transfer running into the next test.
const engine::ResetHook resetClient([] { Client::Shutdown(); });

Network& EnsureNetwork() {
    auto& s = State();
    if (s.network) return *s.network;
    GlobalInit();
    auto network = std::make_unique<Network>();
    network->multi = curl_multi_init();
    if (!network->multi) throw InvalidOperationException("HTTP client could not be initialised");
    Network* raw = network.get();
    network->thread = std::thread([raw] { raw->Loop(); });
    s.network = std::move(network);
    if (!s.hook) s.hook = engine::FrameHooks::Add(engine::FramePhase::EarlyUpdate, 0, [] { Client::Poll(); });
    return *s.network;
}

}  // namespace

struct ClientImpl {
    static void UpdateProgress(Transfer& t) {
        Request& r = *t.request;
        r.downloadedBytes_ = t.downloaded.load(std::memory_order_relaxed);
        r.contentLength_ = t.contentLength.load(std::memory_order_relaxed);
        if (r.contentLength_ > 0)
            r.SetProgress(static_cast<float>(static_cast<double>(r.downloadedBytes_) / r.contentLength_));
    }

    // Copies the network side's outcome into the request and completes it.
    static void Complete(Transfer* t) {
        Ref<Request> r = t->request;
        r->transfer_ = nullptr;
        r->responseCode_ = t->code;
        r->responseHeaders_ = std::move(t->responseHeaders);
        r->downloadedBytes_ = t->received;
        r->contentLength_ = t->contentLength.load(std::memory_order_relaxed);
        if (t->stalled) {
            r->timedOut_ = true;
            r->Fail(fmt::format("No data received for {} seconds", t->noBytesTimeout));
            return;
        }
        if (t->abortedOnNetwork) {
            r->aborted_ = true;
            r->Fail("Request aborted");
            return;
        }
        if (t->result != CURLE_OK) {
            std::string error;
            if (!t->refusal.empty())
                error = t->refusal;
            else if (!t->sinkError.empty())
                error = t->sinkError;
            else
                error = t->errorBuffer[0] ? std::string(t->errorBuffer) : std::string(curl_easy_strerror(t->result));
            if (t->result == CURLE_OPERATION_TIMEDOUT) r->timedOut_ = true;
            r->Fail(EscapeControl(error, false));
            return;
        }
        r->body_ = std::move(t->body);
        if (t->code >= 400)
            r->error_ = t->reason.empty() ? fmt::format("HTTP {}", t->code) : EscapeControl(t->reason, false);
        r->Complete();
    }

    // Main thread: the request stops at once; the network side lets the transfer go when it reads
    // the command and posts it back, and the main thread frees it then.
    static void Detach(Transfer* t) {
        auto& s = State();
        t->abort.store(true, std::memory_order_release);
        { std::lock_guard wait(t->sinkMutex); }  // a sink call in progress ends first
        {
            std::lock_guard lock(s.network->commandMutex);
            s.network->aborts.push_back(t->id);
        }
        s.network->Wake();
        s.active.erase(t);
        t->request->transfer_ = nullptr;
    }

    static void Deliver(std::vector<Transfer*>& batch) {
        auto& s = State();
        ++s.delivering;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{s.delivering};
        for (Transfer* t : batch) {
            std::unique_ptr<Transfer> own(t);
            // Aborted on the main thread: its request is already done.
            if (!s.active.erase(t)) continue;
            Complete(t);
        }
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
    Network& network = EnsureNetwork();
    auto& s = State();
    auto* t = new Transfer;
    t->request = Ref<Request>(this);
    t->id = ++s.nextId;
    t->url = std::move(url);
    for (auto& [name, value] : requestHeaders_) t->headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
    t->timeout = timeout_;
    t->noBytesTimeout = noBytesTimeout_;
    t->lowSpeedBytes = lowSpeedBytes_;
    t->lowSpeedSeconds = lowSpeedSeconds_;
    t->maxBody = maxBodyBytes_;
    t->sink = sink_;
    t->end = end_;
    t->limiter = limiter_;
    t->first = first_;
    transfer_ = t;
    s.active.insert(t);
    {
        std::lock_guard lock(network.commandMutex);
        network.submitted.push_back(t);
    }
    network.Wake();
    return Ref<Request>(this);
}

void Request::Abort() {
    if (IsDone()) return;
    if (transfer_) ClientImpl::Detach(transfer_);
    sent_ = true;
    aborted_ = true;
    Fail("Request aborted");
}

void Request::Fail(std::string error) {
    networkError_ = true;
    error_ = std::move(error);
    Complete();
}

void Client::Poll() {
    auto& s = State();
    if (!s.network) return;
    std::vector<Transfer*> batch;
    {
        std::lock_guard lock(s.network->doneMutex);
        batch.swap(s.network->done);
    }
    // Progress of the running ones, then completions in the order they finished.
    for (Transfer* t : s.active) ClientImpl::UpdateProgress(*t);
    ClientImpl::Deliver(batch);
}

void Client::Shutdown() {
    auto& s = State();
    if (!s.network) return;
    // Completion handlers may send new requests; those are aborted too.
    while (!s.active.empty()) {
        Ref<Request> r = (*s.active.begin())->request;
        r->Abort();
    }
    {
        std::lock_guard lock(s.network->commandMutex);
        s.network->stop = true;
    }
    s.network->Wake();
    s.network->thread.join();
    // Everything the network thread still had comes back as finished; those requests are done.
    std::vector<Transfer*> rest;
    {
        std::lock_guard lock(s.network->doneMutex);
        rest.swap(s.network->done);
    }
    {
        // Submitted but never taken by the thread.
        std::lock_guard lock(s.network->commandMutex);
        rest.insert(rest.end(), s.network->submitted.begin(), s.network->submitted.end());
        s.network->submitted.clear();
    }
    ClientImpl::Deliver(rest);
    curl_multi_cleanup(s.network->multi);
    s.network.reset();
    if (s.hook) engine::FrameHooks::Remove(s.hook);
    s.hook = 0;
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
    // No token kept: the completion takes the handler off before it runs, and it is the only way back in (a
    // cancel aborts, which completes).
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
