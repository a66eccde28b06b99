// The HTTP server with its connections watched between requests. The library
// gives each connection a worker from its first byte to its last, so clients
// that send their request heads slowly, or never end them, could hold every
// worker and grow the service without bound. Here one thread watches every
// connection until its request head is complete, and only then hands it to a
// worker for that one request; the head has caps on its size, its lines and its
// time, and each client address a cap on its connections.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "request_head.hpp"

namespace orvik::devservice {

struct ConnectionLimits {
    HeadLimits head;  // beyond them: 431 and the connection closed
    // From a head's first byte to its end. A client still sending its head then is
    // answered 408 and closed. Before that first byte a connection waits at most
    // the library's keep-alive timeout, as it did before.
    std::chrono::milliseconds head_deadline{10'000};
    // Connections at once from one client address; a new one beyond it is answered 503 and closed.
    int per_address = 64;
    int workers = 32;  // requests served at once (streamed answers hold theirs)
};

class GuardedServer : public httplib::Server {
public:
    GuardedServer();
    ~GuardedServer() override;
    GuardedServer(const GuardedServer&) = delete;
    GuardedServer& operator=(const GuardedServer&) = delete;

    // Before listening.
    void set_connection_limits(const ConnectionLimits& limits) { limits_ = limits; }

private:
    struct Connection;
    class ConnectionStream;
    class AcceptQueue;
    using Clock = std::chrono::steady_clock;

    // The library's accept loop calls this for every new socket, on its own thread.
    bool process_and_close_socket(socket_t sock) override;

    void start();
    void shut_down();
    void watch();
    // Looks at the bytes received; hands a complete head to a worker, refuses an
    // oversized one. True when the connection has left the watcher.
    bool advance(const std::shared_ptr<Connection>& c);
    void serve(const std::shared_ptr<Connection>& c);
    void wait_for_next_request(std::shared_ptr<Connection> c);
    void refuse(Connection& c, int status, const char* reason, const std::string& message, const char* type);
    void finish(Connection& c);

    ConnectionLimits limits_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Connection>> arrivals_;  // for the watcher to take in
    std::map<std::string, int> per_address_;
    std::atomic<bool> stopping_{false};
    int wake_fd_ = -1;
    std::unique_ptr<httplib::ThreadPool> workers_;
    std::thread watcher_;
};

}  // namespace orvik::devservice
