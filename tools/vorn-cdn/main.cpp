// vorn-cdn: serves a content folder on 127.0.0.1, optionally with injected faults.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "tests/common/FaultServer.h"

namespace {

constexpr const char* Usage =
    R"(usage: vorn-cdn DIR [--port N] [--threads N] [--faults FILE] [--fault RULE]... [--log FILE]
  Serves DIR on 127.0.0.1:N (default 8080; 0 picks a free port) with --threads connection threads
  (1..256, default 64). Prints "listening on 127.0.0.1:PORT"
  once ready, then one access line per request ("GET /path STATUS BYTES fault=...") to stdout or
  to --log FILE. Stops on SIGINT or SIGTERM.
  --faults FILE  JSON {"faults": [{"path": GLOB, "times": N, "status": CODE, "stall": SECONDS,
                 "stallAfterBytes": N, "wrongBytes": true, "truncate": N, "drop": true}, ...]}
  --fault RULE   the same inline: GLOB:key=value,... (keys times status stall stallAfterBytes truncate,
                 flags wrong drop), e.g. "/cdn/**.bundle:status=503,times=2"
  Globs: '*' within a path segment, '**' across segments. The first matching fault with requests left applies.
)";

// The usage text states this limit as 1..256, so the two change together.
constexpr int MaxThreads = 256;

// A whole number in [low, high].
int Number(const std::string& flag, const std::string& text, int low, int high) {
    // The whole text must be a number: for "80x" stoll stops after 2 of 3 characters and the text
    // is refused. A value too large for long long, of either sign, ends in the same range message
    // as 70000 does for a port.
    const std::string range = std::to_string(low) + ".." + std::to_string(high);
    long long value = 0;
    try {
        std::size_t used = 0;
        value = std::stoll(text, &used);
        // Caught just below, so trailing characters and text without digits give one message.
        if (used != text.size()) throw std::invalid_argument(text);
    } catch (const std::invalid_argument&) {
        throw std::runtime_error(flag + ": \"" + text + "\" is not a number (" + range + ")");
    } catch (const std::out_of_range&) {
        // Stands in for the unrepresentable value: just above the range, so the test below refuses
        // it. The sum is a long long and can't overflow even for the largest int.
        value = high + 1LL;
    }
    if (value < low || value > high) throw std::runtime_error(flag + " must be " + range + ", not " + text);
    return static_cast<int>(value);
}

}  // namespace

// A bad command line ends with status 2 before anything is opened for writing or started; a log
// file or server that fails to open gives 1.
int main(int argc, char** argv) {
    vorn::test::FaultServer::Options options;
    options.port = 8080;
    std::vector<vorn::test::Fault> faults;
    std::string logFile;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string flag = argv[i];
            // Takes the next argument and moves i past it, so the loop doesn't read it again as a
            // flag. The value may itself begin with '-'; only a missing one is an error.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::runtime_error(flag + " needs a value");
                return argv[++i];
            };
            if (flag == "--help" || flag == "-h") {
                std::cout << Usage;
                return 0;
            } else if (flag == "--port") {
                options.port = Number(flag, value(), 0, 65535);
            } else if (flag == "--threads") {
                options.threads = Number(flag, value(), 1, MaxThreads);
            } else if (flag == "--faults") {
                const std::string file = value();
                std::ifstream in(file);
                if (!in) throw std::runtime_error("cannot read the faults file " + file + ": " + std::strerror(errno));
                std::stringstream text;
                text << in.rdbuf();
                try {
                    // Faults from files and from --fault share one list in command-line order.
                    // That order matters, because the first matching fault applies.
                    for (auto& fault : vorn::test::ParseFaultsJson(text.str())) faults.push_back(std::move(fault));
                } catch (const std::exception& e) {
                    throw std::runtime_error("faults file " + file + ": " + e.what());
                }
            } else if (flag == "--fault") {
                faults.push_back(vorn::test::ParseFaultRule(value()));
            } else if (flag == "--log") {
                logFile = value();
            } else if (flag == "--root") {
                // Replaces a folder given earlier, whereas a plain DIR is accepted only while no
                // folder is set; a second plain DIR falls through to the error below.
                options.root = value();
            } else if (!flag.starts_with("-") && options.root.empty()) {
                options.root = flag;
            } else {
                throw std::runtime_error("unknown option " + flag);
            }
        }
        if (options.root.empty()) throw std::runtime_error("no folder to serve");
        if (!std::filesystem::is_directory(options.root))
            throw std::runtime_error(options.root.string() + " is not a folder");
    } catch (const std::exception& e) {
        std::cerr << "vorn-cdn: " << e.what() << " (see vorn-cdn --help)\n";
        return 2;
    }

    std::mutex logMutex;
    std::ofstream log;
    if (!logFile.empty()) {
        // Append mode keeps the lines of earlier runs.
        log.open(logFile, std::ios::app);
        if (!log) {
            std::cerr << "vorn-cdn: cannot open " << logFile << "\n";
            return 1;
        }
    }
    // Captures the mutex and the stream by reference. Both are declared before the server, so they
    // are destroyed after it and outlive its use of this callback.
    options.logLine = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        std::ostream& out = log.is_open() ? static_cast<std::ostream&>(log) : std::cout;
        // endl flushes each line, so a script that follows the output sees a request as soon as it
        // is logged.
        out << line << std::endl;
    };

    // Signals are taken by sigwait below; block them before the server threads exist.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that starts them. Without it a signal could reach a
    // connection thread and end the process by its default action, skipping Stop below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    vorn::test::FaultServer server(options);
    for (auto& fault : faults) server.AddFault(std::move(fault));
    try {
        // With --port 0 the returned value is the port that was picked, so a caller has to read it
        // from the line printed here.
        const int port = server.Start();
        // The server already runs, so an access line could be written at the same moment; the lock
        // keeps the two apart. This line goes to stdout even with --log.
        std::lock_guard lock(logMutex);
        std::cout << "listening on 127.0.0.1:" << port << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "vorn-cdn: " << e.what() << "\n";
        return 1;
    }
    int signal = 0;
    // The main thread sleeps here until one of the two blocked signals is pending. Either one
    // leads to the same orderly stop and status 0.
    sigwait(&signals, &signal);
    server.Stop();
    return 0;
}
