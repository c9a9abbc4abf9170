#pragma once
// A static file server on 127.0.0.1 that can misbehave on purpose. Tests run it in-process; the vorn-cdn
// tool wraps it. Each request is matched against the faults in the order added; the first fault whose
// path glob matches and whose count is not used up applies to it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace vorn::test {

struct Fault {
    std::string path = "**";            // glob on the request path, e.g. "/cdn/**/*.bundle"
    int times = 0;                      // the first `times` matching requests; 0: every one
    int status = 0;                     // answer with this status and a short text body
    double stallSeconds = 0;            // hold the connection without sending bytes this long, then go on
    std::int64_t stallAfterBytes = -1;  // with stallSeconds: stall after this many body bytes (-1: before the headers)
    bool wrongBytes = false;            // body of the right length with every byte inverted
    std::int64_t truncateAt = -1;       // send this many body bytes of the announced length, then close
    bool drop = false;                  // close the connection without sending a byte
    double trickleBytesPerSecond = 0;   // send the body this slowly

    std::string Describe() const;
};

// {"faults": [{"path", "times", "status", "stall", "stallAfterBytes", "wrongBytes", "truncate", "drop",
//              "trickle"}...]}
std::vector<Fault> ParseFaultsJson(std::string_view text);
// "GLOB:key=value,..." with keys times, status, stall, stallAfterBytes, truncate, trickle and the flags
// wrong, drop;
// e.g. "/cdn/**.bundle:status=503,times=2".
Fault ParseFaultRule(std::string_view rule);

struct AccessLogEntry {
    std::string method;
    std::string path;
    int status = 0;
    std::uint64_t bytes = 0;  // body bytes intended for the client
    std::string fault;        // "none" or the fault's description
};

class FaultServer {
public:
    struct Options {
        std::filesystem::path root;
        int port = 0;      // 0: a free port
        int threads = 64;  // connection threads; enough that parallel downloads never queue
        std::function<void(const std::string&)> logLine;  // one access log line per request
    };

    explicit FaultServer(Options options);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // Binds 127.0.0.1 and serves on a background thread; returns the port. Throws std::runtime_error.
    int Start();
    // Ends stalls at once, stops serving and joins the thread.
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT"

    void AddFault(Fault fault);
    void ClearFaults();
    std::vector<AccessLogEntry> Log() const;
    // Requests whose path matches the glob.
    std::size_t CountRequests(std::string_view pathGlob) const;
    void ClearLog();

    static std::string FormatLogLine(const AccessLogEntry& entry);

private:
    struct Rule {
        Fault fault;
        int used = 0;
    };
    std::optional<Fault> TakeFault(const std::string& path);
    // Waits up to `seconds`; false when the server is stopping.
    bool Stall(double seconds);
    void Record(AccessLogEntry entry);
    void Respond(const std::string& path, const std::optional<Fault>& fault, httplib::Response& response,
                 AccessLogEntry& entry);

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    std::vector<Rule> rules_;
    std::vector<AccessLogEntry> log_;
};

}  // namespace vorn::test
