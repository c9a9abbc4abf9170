/*
 * Serves files below a root folder over HTTP and applies at most one fault to a request. Faults
 * come from the two parsers or straight from the caller and wait in rules_ until TakeFault picks
 * one. A worker thread then answers through Respond or cuts the connection, and Record logs the
 * request. Workers and the caller share the rules, the log and the stop flag under mutex_, and
 * Stall waits on that same mutex so that Stop can wake it.
 */
#include "tests/common/FaultServer.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/assets/SafeName.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Exception.h"

namespace vorn::test {
namespace {

// Ports are stored in network byte order, hence ntohs. Other families, such as Unix sockets, give
// -1, which equals no real port.
int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// httplib does not hand handlers their socket; find it by its two ports and shut it down, so the client
// sees the connection end before any byte. The fd stays open for httplib to close.
void DropConnection(int localPort, int remotePort) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        // Descriptors that are not sockets fail here, and listening sockets fail the peer check
        // below, so only connected sockets are compared.
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        // When the client runs in this same process, its end of the connection is in the list as
        // well, but with the two ports swapped. Comparing local with local and peer with peer
        // picks the server's end.
        if (PortOf(local) == localPort && PortOf(peer) == remotePort) {
            linger hard{1, 0};  // reset instead of a clean close
            ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            ::shutdown(static_cast<int>(fd), SHUT_RDWR);
            break;
        }
    }
    ::closedir(dir);
}

// A bad entry names its place and field: "faults[2].times: must be a number, not string".
Fault FaultFromJson(const nlohmann::json& item, std::size_t index) {
    const std::string where = "faults[" + std::to_string(index) + "]";
    if (!item.is_object()) throw std::runtime_error(where + ": not an object");
    // Reads one optional key: an absent key gives the fallback, while a present one must have the
    // JSON type that matches T, so null is an error too. Whole numbers are accepted for
    // floating-point fields ("stall": 2), but 2.0 is refused for "times".
    auto field = [&]<class T>(const char* key, T fallback) -> T {
        auto it = item.find(key);
        if (it == item.end()) return fallback;
        const bool fits = std::is_same_v<T, bool>          ? it->is_boolean()
                          : std::is_same_v<T, std::string> ? it->is_string()
                          : std::is_floating_point_v<T>    ? it->is_number()
                                                           : it->is_number_integer();
        if (!fits) {
            const char* wanted = std::is_same_v<T, bool>          ? "true or false"
                                 : std::is_same_v<T, std::string> ? "a text"
                                 : std::is_floating_point_v<T>    ? "a number"
                                                                  : "a whole number";
            throw std::runtime_error(where + "." + key + ": must be " + wanted + ", not " + it->type_name());
        }
        return it->template get<T>();
    };
    Fault fault;
    fault.path = field("path", fault.path);
    fault.times = field("times", 0);
    fault.status = field("status", 0);
    fault.stallSeconds = field("stall", 0.0);
    fault.stallAfterBytes = field("stallAfterBytes", std::int64_t{-1});
    fault.wrongBytes = field("wrongBytes", false);
    fault.truncateAt = field("truncate", std::int64_t{-1});
    fault.drop = field("drop", false);
    fault.trickleBytesPerSecond = field("trickle", 0.0);
    return fault;
}

}  // namespace

// Joins the active settings with commas in a fixed order. Doubles print with six decimals, so a
// stall of 2 seconds after 100 bytes reads "stall=2.000000@100". The path and the count are left
// out, and stallAfterBytes shows only next to a stall.
std::string Fault::Describe() const {
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ",") + part; };
    if (drop) add("drop");
    if (status) add("status=" + std::to_string(status));
    if (stallSeconds > 0)
        add("stall=" + std::to_string(stallSeconds) +
            (stallAfterBytes >= 0 ? "@" + std::to_string(stallAfterBytes) : ""));
    if (wrongBytes) add("wrong");
    if (truncateAt >= 0) add("truncate=" + std::to_string(truncateAt));
    if (trickleBytesPerSecond > 0) add("trickle=" + std::to_string(trickleBytesPerSecond));
    return text.empty() ? "none" : text;
}

// Callers need to catch only std::runtime_error for bad input: JSON errors, such as a missing
// "faults" key, and format errors are converted below. The size limit is 1048576 bytes.
std::vector<Fault> ParseFaultsJson(std::string_view text) {
    if (text.size() > (1 << 20)) throw std::runtime_error("faults: file too large");
    try {
        const nlohmann::json json = vorn::ParseBoundedJson(text, "faults", 1 << 20, 8);
        const nlohmann::json& list = json.at("faults");
        if (!list.is_array()) throw std::runtime_error("faults: \"faults\" is not an array");
        std::vector<Fault> faults;
        for (std::size_t i = 0; i < list.size(); ++i) faults.push_back(FaultFromJson(list[i], i));
        return faults;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("faults: ") + e.what());
    } catch (const FormatException& e) {
        throw std::runtime_error(e.what());
    }
}

Fault ParseFaultRule(std::string_view rule) {
    // The last colon splits the rule, so the glob may contain colons but the settings may not.
    // Nothing after the colon gives a fault that changes no answer, yet it still matches requests
    // and so keeps later rules from them.
    const auto colon = rule.rfind(':');
    if (colon == std::string_view::npos || colon == 0) throw std::runtime_error("fault rule needs GLOB:settings");
    Fault fault;
    fault.path = std::string(rule.substr(0, colon));
    std::string_view rest = rule.substr(colon + 1);
    while (!rest.empty()) {
        // Takes one setting per round. For "status=503,times=2" the first round handles
        // "status=503" and leaves "times=2"; the second finds no comma, takes the whole rest and
        // ends the loop. A flag such as "drop" has no equals sign, so the whole item is its key.
        const auto comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const auto eq = item.find('=');
        const std::string key(item.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? "" : std::string(item.substr(eq + 1));
        try {
            if (key == "drop")
                fault.drop = true;
            else if (key == "wrong")
                fault.wrongBytes = true;
            else if (key == "times")
                fault.times = std::stoi(value);
            else if (key == "status")
                fault.status = std::stoi(value);
            else if (key == "stall")
                fault.stallSeconds = std::stod(value);
            else if (key == "stallAfterBytes")
                fault.stallAfterBytes = std::stoll(value);
            else if (key == "truncate")
                fault.truncateAt = std::stoll(value);
            else if (key == "trickle")
                fault.trickleBytesPerSecond = std::stod(value);
            else
                throw std::runtime_error("unknown fault setting \"" + key + "\"");
        } catch (const std::logic_error&) {
            // The number conversions throw invalid_argument or out_of_range, both logic errors.
            // The unknown-setting error above is a runtime_error and passes this handler
            // unchanged.
            throw std::runtime_error("fault setting \"" + key + "\" needs a number");
        }
    }
    return fault;
}

FaultServer::FaultServer(Options options) : options_(std::move(options)) {}

// The worker threads use this object, so they must have ended before its members go away.
FaultServer::~FaultServer() { Stop(); }

std::string FaultServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FaultServer::AddFault(Fault fault) {
    std::lock_guard lock(mutex_);
    rules_.push_back({std::move(fault), 0});
}

void FaultServer::ClearFaults() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

std::vector<AccessLogEntry> FaultServer::Log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::size_t FaultServer::CountRequests(std::string_view pathGlob) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& entry : log_)
        if (assets::GlobMatch(pathGlob, entry.path)) ++count;
    return count;
}

void FaultServer::ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

std::string FaultServer::FormatLogLine(const AccessLogEntry& entry) {
    return entry.method + " " + entry.path + " " + std::to_string(entry.status) + " " + std::to_string(entry.bytes) +
           " fault=" + entry.fault;
}

// The first rule that matches and has uses left wins, and choosing and counting happen under one
// lock, so parallel requests cannot exceed the count. With "times=2" on the first rule and a
// second rule for the same path, requests one and two get the first and request three gets the
// second. The fault is returned as a copy, so ClearFaults does not disturb a request in progress.
std::optional<Fault> FaultServer::TakeFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (Rule& rule : rules_) {
        if (!assets::GlobMatch(rule.fault.path, path)) continue;
        if (rule.fault.times > 0 && rule.used >= rule.fault.times) continue;
        ++rule.used;
        return rule.fault;
    }
    return std::nullopt;
}

bool FaultServer::Stall(double seconds) {
    std::unique_lock lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The wait releases mutex_, so other requests go on meanwhile. The predicate is checked before
    // sleeping, so a stall that begins after Stop has set the flag returns at once.
    stopSignal_.wait_until(lock, until, [&] { return stopping_; });
    return !stopping_;
}

void FaultServer::Record(AccessLogEntry entry) {
    const std::string line = FormatLogLine(entry);
    {
        std::lock_guard lock(mutex_);
        log_.push_back(std::move(entry));
    }
    // Called without the lock, so the callback may itself call Log or CountRequests. Several
    // workers can be in it at the same time.
    if (options_.logLine) options_.logLine(line);
}

void FaultServer::Respond(const std::string& path, const std::optional<Fault>& fault, httplib::Response& response,
                          AccessLogEntry& entry) {
    auto text = [&](int status, const std::string& body) {
        response.status = status;
        response.set_content(body, "text/plain");
        entry.status = status;
    };
    // An injected status comes before the file lookup, so it applies to missing files as well, and
    // the settings that alter the body have no effect with it.
    if (fault && fault->status) return text(fault->status, "injected status " + std::to_string(fault->status) + "\n");
    // Only safe relative names reach the file system.
    const std::string relative = path.size() > 1 ? path.substr(1) : "";
    if (!assets::IsSafeName(relative)) return text(400, "bad path\n");
    const std::filesystem::path file = options_.root / relative;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return text(404, "not found\n");

    // The provider below runs after this method has returned, so the body is shared with it rather
    // than kept on the stack.
    auto body = std::make_shared<std::string>();
    {
        std::ifstream in(file, std::ios::binary);
        body->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (fault && fault->wrongBytes)
        for (char& c : *body) c = static_cast<char>(~c);
    entry.status = 200;
    // The full size is logged even when the fault cuts the body short: truncate=10 on a file of
    // 1000 bytes still logs 1000.
    entry.bytes = body->size();
    response.status = 200;
    const std::int64_t truncateAt = fault ? fault->truncateAt : -1;
    // Stays -1 for a stall before the headers, which the request handler does itself.
    const std::int64_t stallAt = fault && fault->stallSeconds > 0 ? fault->stallAfterBytes : -1;
    const double stallSeconds = fault ? fault->stallSeconds : 0;
    const double trickle = fault ? fault->trickleBytesPerSecond : 0;
    // Remembers across provider calls that the stall has happened. Without it, every later call
    // would be past the mark and stall again.
    auto stalled = std::make_shared<bool>(false);
    response.set_content_provider(
        body->size(), "application/octet-stream",
        [this, body, truncateAt, stallAt, stallSeconds, stalled, trickle](std::size_t offset, std::size_t length,
                                                                          httplib::DataSink& sink) {
            std::size_t chunk = std::min<std::size_t>(length, 64 * 1024);
            if (trickle > 0) {
                // A few bytes every tick, at the given average.
                const double tick = std::max(0.05, 1.0 / trickle);
                // At 1000 bytes per second a tick is 0.05 s and carries 50 bytes; at 4 per second
                // it is 0.25 s and carries one. At least one byte goes out per call, or the body
                // would never end, and the first chunk does not wait.
                chunk = std::min(chunk, std::max<std::size_t>(1, static_cast<std::size_t>(trickle * tick)));
                if (offset > 0 && !Stall(tick)) return false;
            }
            if (stallAt >= 0 && !*stalled) {
                if (offset >= static_cast<std::size_t>(stallAt)) {
                    *stalled = true;
                    if (!Stall(stallSeconds)) return false;
                } else {
                    // Ends the chunk exactly at the mark. With a mark of 100000 the first chunk is
                    // 65536 bytes, the second is cut to 34464, and the next call starts at 100000
                    // and stalls.
                    chunk = std::min(chunk, static_cast<std::size_t>(stallAt) - offset);
                }
            }
            if (truncateAt >= 0) {
                // Returning false makes httplib give up the response and close the connection, so
                // the client gets fewer bytes than Content-Length announced. A mark at or beyond
                // the body's size is never reached.
                if (offset >= static_cast<std::size_t>(truncateAt)) return false;
                chunk = std::min(chunk, static_cast<std::size_t>(truncateAt) - offset);
            }
            return sink.write(body->data() + offset, chunk);
        });
}

int FaultServer::Start() {
    // A second call while the server runs changes nothing and returns the same port.
    if (server_) return port_;
    server_ = std::make_unique<httplib::Server>();
    const int threads = options_.threads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    // Small answers go out at once: with Nagle's algorithm each one waited for the client's delayed
    // acknowledgement (about 40 ms), which held the server to a few hundred files a second.
    server_->set_tcp_nodelay(true);
    // Clients keep their connections for the whole patch instead of reconnecting every fifth file.
    server_->set_keep_alive_max_count(100000);
    int listenSocket = -1;
    server_->set_socket_options([&listenSocket](int sock) {
        // Not the library's default, which shares the port (SO_REUSEPORT) with any other server on it.
        int on = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        listenSocket = sock;
    });

    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        AccessLogEntry entry{request.method, request.path, 0, 0, "none"};
        const std::optional<Fault> fault = TakeFault(request.path);
        if (fault) entry.fault = fault->Describe();
        if (fault && fault->drop) {
            // Recorded before the connection is cut, so the entry is already in the log when the
            // client sees the failure. It has status 0 and 0 bytes.
            Record(entry);
            DropConnection(request.local_port, request.remote_port);
            response.status = 500;
            return;
        }
        Respond(request.path, fault, response, entry);
        // Recorded before the stall, so a test can see the request in the log while its client is
        // still waiting.
        Record(entry);
        // httplib sends nothing before the handler returns: stalling here holds the connection silent.
        if (fault && fault->stallSeconds > 0 && fault->stallAfterBytes < 0) Stall(fault->stallSeconds);
    };
    server_->Get(R"(/.*)", handler);

    port_ = options_.port == 0 ? server_->bind_to_any_port("127.0.0.1")
                               : (server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
    if (port_ <= 0) {
        // The server object marks the running state for Start and Stop, so it is dropped before
        // throwing and Start can be called again.
        server_.reset();
        port_ = 0;
        throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(options_.port));
    }
    // The library listens with a backlog of 5: ten clients connecting at once would wait for a SYN
    // retry. Listening again raises it.
    if (listenSocket >= 0) ::listen(listenSocket, 256);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() before the accept loop runs would be lost; wait for it under a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return port_;
}

// Can be called repeatedly. The rules and the log outlive the stop, so a test can read the log
// afterwards.
void FaultServer::Stop() {
    if (!server_) return;
    {
        // The flag is set under the mutex so that a worker between its check and its sleep cannot
        // miss the notification. Stalls must end before the join, because the serving thread waits
        // for its workers.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    // Cleared only after the join, when no worker can be stalling; stalls after another Start need
    // it false.
    std::lock_guard lock(mutex_);
    stopping_ = false;
}

}  // namespace vorn::test
