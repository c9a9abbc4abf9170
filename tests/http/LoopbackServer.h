#pragma once
// A cpp-httplib server on 127.0.0.1 and an ephemeral port, for HTTP tests.
// Handlers that stall wait until the fixture releases them.

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vorn::tests {

class LoopbackServer {
public:
    LoopbackServer() {
        // More workers than parallel transfers, so none waits for a connection thread.
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server.set_tcp_nodelay(true);
        server.set_socket_options([this](socket_t sock) {
            httplib::default_socket_options(sock);
            listenSocket_ = sock;
        });
    }
    ~LoopbackServer() { Stop(); }

    // Call after adding routes.
    void Start() {
        port = server.bind_to_any_port("127.0.0.1");
        // The server listens with a backlog of 5; ten clients connecting at once would
        // wait a SYN retry (about a second). Listening again raises the backlog.
        if (port > 0 && listenSocket_ >= 0) ::listen(listenSocket_, 128);
        thread_ = std::thread([this] { server.listen_after_bind(); });
        // stop() is ignored until the accept loop runs.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }
    void Stop() {
        ReleaseStalls();
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Blocks a handler until ReleaseStalls (bounded, so a broken test cannot hang the server).
    void Stall() {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
    }
    void ReleaseStalls() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

    httplib::Server server;
    int port = -1;

private:
    std::thread thread_;
    socket_t listenSocket_ = -1;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

}  // namespace vorn::tests
