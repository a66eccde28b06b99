#include "guarded_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/json.hpp"
#include "connection_socket.hpp"

namespace orvik::devservice {
namespace {

void endpoint_text(const sockaddr_storage& sa, std::string& addr, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (sa.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(sa);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (sa.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(sa);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    addr = text;
}

int milliseconds(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

bool wait_for(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    int n;
    do n = poll(&p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

}  // namespace

struct GuardedServer::Connection {
    int fd = -1;
    std::string remote_addr, local_addr;
    int remote_port = -1, local_port = -1;
    // Received and not yet read by the library: the head being awaited, or what
    // followed the last request (a pipelined one).
    std::string buffer;
    std::size_t read_pos = 0;  // on a worker: the library has read buffer[0, read_pos)
    HeadScanner scanner;
    bool head_started = false;
    Clock::time_point deadline;  // for the head's end once started, else for its first byte
    std::size_t requests_left = 0;
};

// The library's view of a connection while a worker serves one request: bytes
// the watcher has already received first, then the socket, with the library's
// own read and write timeouts.
class GuardedServer::ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(Connection& c, int read_timeout_ms, int write_timeout_ms)
        : c_(c), read_timeout_ms_(read_timeout_ms), write_timeout_ms_(write_timeout_ms) {}

    bool is_readable() const override {
        return c_.read_pos < c_.buffer.size() || wait_for(c_.fd, POLLIN, read_timeout_ms_);
    }
    bool is_writable() const override { return wait_for(c_.fd, POLLOUT, write_timeout_ms_); }

    ssize_t read(char* ptr, size_t size) override {
        if (c_.read_pos == c_.buffer.size()) {
            c_.buffer.clear();
            c_.read_pos = 0;
            if (!wait_for(c_.fd, POLLIN, read_timeout_ms_)) return -1;
            char chunk[16 * 1024];
            ssize_t n = recv(c_.fd, chunk, sizeof chunk, 0);
            if (n <= 0) return n;
            c_.buffer.append(chunk, static_cast<size_t>(n));
        }
        size_t n = std::min(size, c_.buffer.size() - c_.read_pos);
        std::memcpy(ptr, c_.buffer.data() + c_.read_pos, n);
        c_.read_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // As the library's own stream: a peer that has gone is not written to.
        if (!is_writable() || peer_has_left(c_.fd)) return -1;
        return send(c_.fd, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.remote_addr;
        port = c_.remote_port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.local_addr;
        port = c_.local_port;
    }
    socket_t socket() const override { return c_.fd; }

private:
    Connection& c_;
    int read_timeout_ms_;
    int write_timeout_ms_;
};

// The library's accept loop hands each socket to its task queue; this one takes
// it in at once, and its end (when the server stops) ends the watcher and workers.
class GuardedServer::AcceptQueue : public httplib::TaskQueue {
public:
    explicit AcceptQueue(GuardedServer& server) : server_(server) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { server_.shut_down(); }

private:
    GuardedServer& server_;
};

GuardedServer::GuardedServer() {
    new_task_queue = [this] {
        start();
        return new AcceptQueue(*this);
    };
}

GuardedServer::~GuardedServer() { shut_down(); }

void GuardedServer::start() {
    // The library listens with a backlog of 5, so a burst of connections (the tests
    // open forty at once) loses SYNs that are sent again only a second later.
    // Connections are taken in at once here; a longer queue costs nothing.
    ::listen(svr_sock_, SOMAXCONN);
    stopping_ = false;
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    workers_ = std::make_unique<httplib::ThreadPool>(static_cast<size_t>(limits_.workers));
    watcher_ = std::thread([this] { watch(); });
}

void GuardedServer::shut_down() {
    if (!workers_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
    watcher_.join();
    workers_->shutdown();  // requests under way end first; their connections then close
    workers_.reset();
    close(wake_fd_);
    wake_fd_ = -1;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    auto c = std::make_shared<Connection>();
    c->fd = sock;
    sockaddr_storage peer{}, local{};
    socklen_t pl = sizeof peer, ll = sizeof local;
    getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &pl);
    getsockname(sock, reinterpret_cast<sockaddr*>(&local), &ll);
    endpoint_text(peer, c->remote_addr, c->remote_port);
    endpoint_text(local, c->local_addr, c->local_port);
    c->scanner = HeadScanner(limits_.head);
    c->requests_left = keep_alive_max_count_;
    c->deadline = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);

    bool admitted = false;
    {
        std::lock_guard lock(mutex_);
        // A refused connection counts too until finish() closes it, a moment later.
        admitted = per_address_[c->remote_addr]++ < limits_.per_address;
    }
    if (!admitted) {
        refuse(*c, 503, "Service Unavailable",
               "Too many connections from this address at once (at most " + std::to_string(limits_.per_address) +
                   "; see --max-connections-per-address).",
               "BUSY");
        return false;
    }
    wait_for_next_request(std::move(c));
    return true;
}

void GuardedServer::wait_for_next_request(std::shared_ptr<Connection> c) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            arrivals_.push_back(std::move(c));
            c = nullptr;
        }
    }
    if (c) return finish(*c);
    uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
}

bool GuardedServer::advance(const std::shared_ptr<Connection>& c) {
    switch (c->scanner.scan(c->buffer)) {
        case HeadScanner::State::Incomplete:
            return false;
        case HeadScanner::State::TooLarge:
            refuse(*c, 431, "Request Header Fields Too Large",
                   "The request head is over " + std::to_string(limits_.head.max_bytes / 1024) + " KiB or " +
                       std::to_string(limits_.head.max_lines) + " lines.",
                   "INVALID_REQUEST");
            return true;
        case HeadScanner::State::Complete:
            workers_->enqueue([this, c] { serve(c); });
            return true;
    }
    return false;
}

void GuardedServer::watch() {
    std::vector<std::shared_ptr<Connection>> waiting;
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Connection>> arrived;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            arrived.swap(arrivals_);
        }
        for (auto& c : arrived) {
            // A connection back from a worker may hold the next head already.
            if (c->buffer.empty() || !advance(c)) waiting.push_back(std::move(c));
        }
        arrived.clear();

        auto now = Clock::now();
        auto next = Clock::time_point::max();
        fds.assign(1, pollfd{wake_fd_, POLLIN, 0});
        for (const auto& c : waiting) {
            fds.push_back(pollfd{c->fd, POLLIN, 0});
            next = std::min(next, c->deadline);
        }
        int timeout_ms = -1;
        if (next != Clock::time_point::max())
            timeout_ms = static_cast<int>(
                std::clamp<long long>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count(), 0, 60'000));
        if (poll(fds.data(), fds.size(), timeout_ms) < 0 && errno != EINTR) continue;
        if (fds[0].revents) {
            uint64_t count;
            (void)!::read(wake_fd_, &count, sizeof count);
        }

        now = Clock::now();
        for (size_t i = 0; i < waiting.size(); ++i) {
            auto& c = waiting[i];
            bool gone = false;
            if (fds[i + 1].revents) {
                char chunk[16 * 1024];
                ssize_t n = recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0) {
                    if (!c->head_started) {
                        c->head_started = true;
                        c->deadline = now + limits_.head_deadline;
                    }
                    c->buffer.append(chunk, static_cast<size_t>(n));
                    gone = advance(c);
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    finish(*c);  // the client left
                    gone = true;
                }
            }
            if (!gone && now >= c->deadline) {
                if (c->head_started) {
                    refuse(*c, 408, "Request Timeout",
                           "The request head did not arrive within " +
                               std::to_string(limits_.head_deadline.count() / 1000) + " seconds.",
                           "INVALID_REQUEST");
                } else {
                    finish(*c);  // idle between requests for the keep-alive time
                }
                gone = true;
            }
            if (gone) c = nullptr;
        }
        std::erase(waiting, nullptr);
    }

    std::vector<std::shared_ptr<Connection>> rest;
    {
        std::lock_guard lock(mutex_);
        rest.swap(arrivals_);
    }
    for (auto& c : waiting) finish(*c);
    for (auto& c : rest) finish(*c);
}

void GuardedServer::serve(const std::shared_ptr<Connection>& c) {
    ConnectionStream stream(*c, milliseconds(read_timeout_sec_, read_timeout_usec_),
                            milliseconds(write_timeout_sec_, write_timeout_usec_));
    bool last = c->requests_left <= 1 || stopping_;
    bool connection_closed = false;
    bool ok = process_request(stream, last, connection_closed, nullptr);
    if (!ok || connection_closed || last) return finish(*c);

    --c->requests_left;
    c->buffer.erase(0, c->read_pos);
    c->read_pos = 0;
    c->scanner.reset();
    c->head_started = !c->buffer.empty();
    c->deadline = Clock::now() + (c->head_started ? std::chrono::milliseconds(limits_.head_deadline)
                                                  : std::chrono::milliseconds(keep_alive_timeout_sec_ * 1000));
    wait_for_next_request(c);
}

void GuardedServer::refuse(Connection& c, int status, const char* reason, const std::string& message,
                           const char* type) {
    std::string body = Json{{"message", message}, {"type", type}}.dump();
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body;
    // Best effort: a client that does not read its answer does not hold the thread.
    (void)!send(c.fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    finish(c);
}

void GuardedServer::finish(Connection& c) {
    shutdown(c.fd, SHUT_RDWR);
    close(c.fd);
    c.fd = -1;
    std::lock_guard lock(mutex_);
    auto it = per_address_.find(c.remote_addr);
    if (it != per_address_.end() && --it->second <= 0) per_address_.erase(it);
}

}  // namespace orvik::devservice
