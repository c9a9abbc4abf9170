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
#include "platform/rt/Console.h"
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
    std::string failure;   // an exception in a callback (the sink's or ours), a failed set-up or engine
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
    // Freed without completing its request (process exit): the request forgets it.
    void Release() {
        if (request && request->transfer_ == this) request->transfer_ = nullptr;
    }
};

// Runs a callback's work. An exception ends the transfer with its text (`otherwise` when it is no
// std::exception) and 0, which libcurl takes as a failed write.
template <class Work>
std::size_t Guarded(Transfer* t, const char* otherwise, Work&& work) noexcept {
    try {
        return work();
    } catch (const std::exception& e) {
        try {
            t->failure = e.what();
        } catch (...) {
            // Out of memory: libcurl's own text stands.
        }
    } catch (...) {
        try {
            t->failure = otherwise;
        } catch (...) {
        }
    }
    return 0;
}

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

    // Network → main: failures of the engine, logged on the main thread.
    std::vector<std::string> problems;

    // Network thread only.
    std::vector<CURL*> orphans;  // easy handles the multi handle would not let go: freed after it

    std::condition_variable commandCv;  // a failing engine waits here instead of in curl_multi_poll

    Network() {
        multi = curl_multi_init();
        if (!multi) throw InvalidOperationException("HTTP client could not be initialised");
        thread = std::thread([this] { Loop(); });
    }
    // Stops the thread, then frees what it left: transfers it finished but the main thread never took
    // (at process exit), and the multi handle. Their requests stay as they were.
    ~Network() {
        Stop();
        std::vector<Transfer*> rest;
        rest.swap(done);
        rest.insert(rest.end(), submitted.begin(), submitted.end());
        for (Transfer* t : rest) {
            t->Release();
            delete t;
        }
        curl_multi_cleanup(multi);
        for (CURL* easy : orphans) curl_easy_cleanup(easy);
    }

    void Stop() {
        {
            std::lock_guard lock(commandMutex);
            stop = true;
        }
        Wake();
        if (thread.joinable()) thread.join();
    }

    // A failed wake-up still ends the wait at the next stall check, within a second.
    void Wake() {
        (void)curl_multi_wakeup(multi);
        commandCv.notify_one();
    }

    void Post(Transfer* t) {
        owned.erase(t->id);
        std::lock_guard lock(doneMutex);
        done.push_back(t);
    }

    void Report(std::string text) noexcept {
        try {
            std::lock_guard lock(doneMutex);
            problems.push_back(std::move(text));
        } catch (...) {
            // Out of memory: the transfers carry the reason.
        }
    }

    // Called by libcurl: nothing may be thrown back into it.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t Header(Transfer* t, char* data, std::size_t n);
    static std::size_t Body(Transfer* t, char* data, std::size_t n);

    // The first option libcurl refused, CURLE_OK when all were taken.
    CURLcode SetupEasy(Transfer& t) {
        CURL* e = t.easy;
        CURLcode rc = CURLE_OK;
        auto set = [&](CURLoption option, auto value) {
            if (rc == CURLE_OK) rc = curl_easy_setopt(e, option, value);
        };
        set(CURLOPT_CURLU, t.url.get());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, Client::kMaxRedirects);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        // Direct connections only: the address checked is the address connected to.
        set(CURLOPT_PROXY, "");
        set(CURLOPT_NOSIGNAL, 1L);
        // Larger reads than the 16 KiB default: fewer callbacks per megabyte on fast links.
        set(CURLOPT_BUFFERSIZE, 128L * 1024L);
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_ERRORBUFFER, t.errorBuffer);
        set(CURLOPT_HEADERFUNCTION, &OnHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
        set(CURLOPT_WRITEFUNCTION, &OnBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
        set(CURLOPT_PRIVATE, static_cast<void*>(&t));
        if (t.timeout > 0) set(CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(t.timeout * 1000)));
        if (t.lowSpeedBytes > 0 && t.lowSpeedSeconds > 0) {
            set(CURLOPT_LOW_SPEED_LIMIT, t.lowSpeedBytes);
            set(CURLOPT_LOW_SPEED_TIME, t.lowSpeedSeconds);
        }
        for (const std::string& line : t.headerLines) {
            curl_slist* list = curl_slist_append(t.headers, line.c_str());
            if (!list) return CURLE_OUT_OF_MEMORY;
            t.headers = list;
        }
        if (t.headers) set(CURLOPT_HTTPHEADER, t.headers);
        return rc;
    }

    void Start(Transfer* t) {
        t->easy = curl_easy_init();
        if (!t->easy) {
            t->result = CURLE_OUT_OF_MEMORY;
            Finish(t);
            return;
        }
        if (const CURLcode rc = SetupEasy(*t); rc != CURLE_OK) {
            t->result = rc;
            t->failure = std::string("Cannot set up the transfer: ") + curl_easy_strerror(rc);
            Finish(t);
            return;
        }
        t->lastBytes = Clock::now();
        if (const CURLMcode rc = curl_multi_add_handle(multi, t->easy); rc != CURLM_OK) {
            t->result = CURLE_FAILED_INIT;
            t->failure = std::string("Cannot start the transfer: ") + curl_multi_strerror(rc);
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
            if (const CURLMcode rc = curl_multi_remove_handle(multi, t->easy); rc != CURLM_OK) {
                // Still in the multi handle: it must not be freed on the main thread.
                Report(std::string("HTTP client: cannot take a transfer off: ") + curl_multi_strerror(rc));
                orphans.push_back(std::exchange(t->easy, nullptr));
            }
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
                // The answer is complete, but whoever takes it could not: the request fails with why.
                if (Guarded(t, "the body sink failed", [&] {
                        t->end(t->code);
                        return std::size_t{1};
                    }) == 0)
                    t->result = CURLE_WRITE_ERROR;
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
        for (Transfer* t : submits) {
            try {
                Submit(t);
            } catch (...) {
                FailOne(t, std::current_exception());
            }
        }
        for (std::uint64_t id : abortIds) AbortById(id);
    }

    // Any failure code will do: the text says why.
    void FailOne(Transfer* t, std::string text) {
        t->result = CURLE_FAILED_INIT;
        t->failure = std::move(text);
        Finish(t);
    }
    static std::string Text(std::exception_ptr e) { return ExceptionMessage(std::move(e), "unknown failure"); }
    void FailOne(Transfer* t, std::exception_ptr e) { FailOne(t, "HTTP transfers failed: " + Text(e)); }

    // The multi handle failed, or the loop threw: the transfers in it end with the reason, logged once
    // until the engine works again.
    void FailRunning(const std::string& reason, bool& failing) noexcept {
        try {
            const std::string text = "HTTP transfers failed: " + reason;
            // Logged before the failures are posted, so the main thread sees it when it sees them.
            if (!failing) Report(text);
            std::vector<Transfer*> running;
            for (auto& [id, t] : owned)
                if (t->running) running.push_back(t);
            for (Transfer* t : running) FailOne(t, text);
        } catch (...) {
            // Out of memory again: what is left is tried on the next round.
        }
        failing = true;
    }

    // Instead of polling a failing multi handle: until a command comes or `ms` pass.
    void WaitForCommands(int ms) {
        std::unique_lock lock(commandMutex);
        commandCv.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return stop || !submitted.empty() || !aborts.empty(); });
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

    Transfer* Owner(CURL* easy) {
        void* priv = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv) == CURLE_OK && priv) return static_cast<Transfer*>(priv);
        for (auto& [id, t] : owned)
            if (t->easy == easy) return t;
        return nullptr;
    }

    void ReadFinished() {
        while (true) {
            int left = 0;
            CURLMsg* msg = curl_multi_info_read(multi, &left);
            if (!msg) break;
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = Owner(msg->easy_handle);
            if (!t) continue;
            t->result = msg->data.result;
            // Without it, the code of the last status line stands.
            long code = 0;
            if (curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code != 0) t->code = code;
            Finish(t);
        }
    }

    void Loop() {
        bool stopping = false;
        bool failing = false;  // the engine failed and has not worked since
        while (!stopping) {
            int wait = 1000;
            std::string failure;
            try {
                TakeCommands(stopping);
                if (stopping) break;
                int running = 0;
                CURLMcode rc = curl_multi_perform(multi, &running);
                if (rc == CURLM_OK) {
                    ReadFinished();
                    wait = CheckStalls();
                    rc = curl_multi_poll(multi, nullptr, 0, wait, nullptr);
                }
                if (rc != CURLM_OK) failure = curl_multi_strerror(rc);
            } catch (...) {
                try {
                    failure = Text(std::current_exception());
                } catch (...) {
                    failure = "out of memory";  // short enough to need no allocation
                }
            }
            if (failure.empty()) {
                failing = false;
                continue;
            }
            FailRunning(failure, failing);
            WaitForCommands(wait);
        }
        // Stopping: everything still here ends as aborted.
        try {
            std::vector<Transfer*> rest;
            for (auto& [id, t] : owned) rest.push_back(t);
            for (Transfer* t : rest) {
                t->abortedOnNetwork = true;
                Finish(t);
            }
        } catch (...) {
            // Out of memory: what was not posted is lost with the process.
        }
        waiting.clear();
    }
};

std::size_t Network::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    return Guarded(t, "the header callback failed", [&] { return Header(t, data, size * count); });
}

std::size_t Network::Header(Transfer* t, char* data, std::size_t n) {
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
                t->refusal =
                    fmt::format("response body of {} bytes is larger than the limit of {}", length, t->maxBody);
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
    return Guarded(t, "the body sink failed", [&] { return Body(t, data, size * count); });
}

std::size_t Network::Body(Transfer* t, char* data, std::size_t n) {
    if (t->abort.load(std::memory_order_relaxed)) return 0;
    t->lastBytes = Clock::now();
    if (t->maxBody > 0 && t->received + static_cast<std::int64_t>(n) > t->maxBody) {
        t->refusal = fmt::format("response body is larger than the limit of {} bytes", t->maxBody);
        return 0;
    }
    if (t->sink) {
        std::lock_guard lock(t->sinkMutex);
        if (t->abort.load(std::memory_order_relaxed)) return 0;
        t->sink(data, n);
    } else {
        t->body.append(data, n);
    }
    t->received += static_cast<std::int64_t>(n);
    t->downloaded.store(t->received, std::memory_order_relaxed);
    return n;
}

namespace {

// Set once the client's state is gone at process exit; from then on requests fail at once.
bool clientGone = false;

// Main-thread state of the client. Its members go in reverse order: the network thread stops (with
// `network`) before what its transfers call into (`kept`) goes, whatever order the statics go in.
struct ClientState {
    std::vector<std::shared_ptr<void>> kept;
    std::unique_ptr<Network> network;
    engine::FrameHooks::Token hook = 0;
    std::unordered_set<Transfer*> active;  // sent, not done on the main thread
    std::uint64_t nextId = 0;
    int delivering = 0;  // depth of Poll's completion loop

    ~ClientState() { clientGone = true; }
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
    s.network = std::make_unique<Network>();
    if (!s.hook) s.hook = engine::FrameHooks::Add(engine::FramePhase::EarlyUpdate, 0, [] { Client::Poll(); });
    return *s.network;
}

// Failures the network thread reported, on the main thread's console.
void LogProblems(std::vector<std::string>& problems) {
    for (const std::string& text : problems) engine::Console::Error(EscapeControl(text, false));
    problems.clear();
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
            else if (!t->failure.empty())
                error = t->failure;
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
    if (clientGone) {
        Fail("The HTTP client has shut down");
        return Ref<Request>(this);
    }
    Network& network = EnsureNetwork();
    auto& s = State();
    auto* t = new Transfer;
    t->request = Ref<Request>(this);
    t->id = ++s.nextId;
    t->url = std::move(url);
    for (auto& [name, value] : requestHeaders_)
        t->headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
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
    if (clientGone) return;
    auto& s = State();
    if (!s.network) return;
    std::vector<Transfer*> batch;
    std::vector<std::string> problems;
    {
        std::lock_guard lock(s.network->doneMutex);
        batch.swap(s.network->done);
        problems.swap(s.network->problems);
    }
    LogProblems(problems);
    // Progress of the running ones, then completions in the order they finished.
    for (Transfer* t : s.active) ClientImpl::UpdateProgress(*t);
    ClientImpl::Deliver(batch);
}

void Client::Shutdown() {
    if (clientGone) return;
    auto& s = State();
    if (!s.network) return;
    // Completion handlers may send new requests; those are aborted too.
    while (!s.active.empty()) {
        Ref<Request> r = (*s.active.begin())->request;
        r->Abort();
    }
    s.network->Stop();
    // Everything the network thread still had comes back as finished; those requests are done.
    std::vector<Transfer*> rest;
    std::vector<std::string> problems;
    {
        std::lock_guard lock(s.network->doneMutex);
        rest.swap(s.network->done);
        problems.swap(s.network->problems);
    }
    {
        // Submitted but never taken by the thread.
        std::lock_guard lock(s.network->commandMutex);
        rest.insert(rest.end(), s.network->submitted.begin(), s.network->submitted.end());
        s.network->submitted.clear();
    }
    LogProblems(problems);
    ClientImpl::Deliver(rest);
    s.network.reset();
    if (s.hook) engine::FrameHooks::Remove(s.hook);
    s.hook = 0;
}

std::size_t Client::ActiveCount() { return clientGone ? 0 : State().active.size(); }

void Client::KeepUntilExit(std::shared_ptr<void> resource) {
    if (!clientGone) State().kept.push_back(std::move(resource));
}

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
