/*
 * Tests HttpStream against a loopback server that writes a scripted response with timed pauses.
 * fetch starts a stream whose callbacks log head, chunk and end events, with their times, into a
 * shared Seen under its mutex. The test then waits on Seen's condition variable for the end. The
 * checks require the final head to reach the callback soon after the server writes it and long
 * before a body sent later, and no informational 1xx head or its fields may be reported.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "shell/http_stream.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orvik::shell::HttpHead;
using orvik::shell::HttpStream;

// A loopback server that answers one request with bytes and pauses exactly as
// scripted, noting when it finished writing the response's head.
class ScriptedServer {
public:
    using Step = std::variant<std::string, std::chrono::milliseconds>;

    // `head_step` is the index of the step that completes the final head.
    ScriptedServer(std::vector<Step> steps, size_t head_step) : steps_(std::move(steps)), head_step_(head_step) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        // sin_port was left at 0, so bind picked a free port, which getsockname reads back here.
        port_ = ntohs(addr.sin_port);
        // The thread starts once the port is known, and it blocks in accept until the client
        // connects.
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer() {
        // join waits for every scripted step, so destroying the server blocks until the whole
        // response and its pauses are done.
        thread_.join();
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stream"; }
    Clock::time_point head_written() {
        // The serving thread writes this time, hence the lock.
        std::lock_guard g(lock_);
        return head_written_;
    }

private:
    void serve() {
        int fd = ::accept(listener_, nullptr, nullptr);
        std::string request;
        char buf[4096];
        // Reads up to the blank line that ends the request head, stopping early on end of file or
        // error. Any request body is not read.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, size_t(n));
        }
        for (size_t i = 0; i < steps_.size(); ++i) {
            if (auto* bytes = std::get_if<std::string>(&steps_[i]))
                (void)!::write(fd, bytes->data(), bytes->size());
            else
                std::this_thread::sleep_for(std::get<std::chrono::milliseconds>(steps_[i]));
            // The time is taken after step head_step completes, whether that step was a write or a
            // pause.
            if (i == head_step_) {
                std::lock_guard g(lock_);
                head_written_ = Clock::now();
            }
        }
        ::close(fd);
    }

    std::vector<Step> steps_;
    size_t head_step_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    Clock::time_point head_written_;
};

// What the stream reported, in order, with the times.
struct Seen {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> order;
    HttpHead head;
    // first_chunk_at is set when a chunk arrives while the body is still empty.
    Clock::time_point head_at, first_chunk_at;
    std::string body;
    bool ended = false;
    bool ok = false;
};

std::shared_ptr<Seen> fetch(const std::string& url) {
    // Every callback holds a copy, so Seen outlives this function while the stream runs.
    auto seen = std::make_shared<Seen>();
    orvik::shell::HttpCallbacks cb;
    cb.on_head = [seen](HttpHead head) {
        std::lock_guard g(seen->lock);
        seen->order.push_back("head");
        seen->head = std::move(head);
        seen->head_at = Clock::now();
    };
    cb.on_chunk = [seen](std::string bytes) {
        std::lock_guard g(seen->lock);
        if (seen->body.empty()) seen->first_chunk_at = Clock::now();
        seen->order.push_back("chunk");
        seen->body += bytes;
    };
    cb.on_end = [seen](orvik::Status end) {
        std::lock_guard g(seen->lock);
        seen->order.push_back("end");
        seen->ended = true;
        seen->ok = bool(end);
        // Only the end notifies, and the waiting test checks ended.
        seen->changed.notify_all();
    };
    orvik::shell::HttpRequest request;
    request.url = url;
    HttpStream::start(std::move(request), std::move(cb));
    return seen;
}

bool has_header(const HttpHead& head, const std::string& name, const std::string& value) {
    // Names are compared exactly. The expectations look for lower-case names, while the server
    // sends Content-Type and X-Trace.
    for (const auto& [n, v] : head.headers)
        if (n == name && v == value) return true;
    return false;
}

TEST(HttpStreamTest, TheHeadIsHandedOverWhenCompleteBeforeABodyThatComesLater) {
    struct Case {
        const char* name;
        std::vector<ScriptedServer::Step> steps;
        size_t head_step;
        std::chrono::milliseconds body_delay;
    };
    // A chunked body: "5\r\nhello\r\n0\r\n\r\n" carries hello followed by the final zero-size
    // chunk.
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Trace: a\r\nTransfer-Encoding: chunked\r\n\r\n";
    // In the first case the head is step 0 and the body follows 2000 ms later. In the second, a
    // 103 head and a 300 ms pause come first, the final head is step 2, and the body follows 1000
    // ms later.
    const Case cases[] = {
        {"head 2 s before the body", {head, 2000ms, std::string("5\r\nhello\r\n0\r\n\r\n")}, 0, 2000ms},
        {"an informational head first",
         {std::string("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"), 300ms, head, 1000ms,
          std::string("5\r\nhello\r\n0\r\n\r\n")},
         2,
         1000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.steps, c.head_step);
        auto seen = fetch(server.url());
        std::unique_lock g(seen->lock);
        // Waits up to 10 s for on_end, and a timeout fails the case.
        ASSERT_TRUE(seen->changed.wait_for(g, 10s, [&] { return seen->ended; }));
        EXPECT_TRUE(seen->ok);
        EXPECT_EQ(seen->order.front(), "head");
        EXPECT_EQ(seen->head.status, 200);
        EXPECT_TRUE(has_header(seen->head, "content-type", "text/plain"));
        EXPECT_TRUE(has_header(seen->head, "x-trace", "a"));
        // No field of the 103 head, such as link, may show up in the reported head.
        for (const auto& [n, v] : seen->head.headers) EXPECT_NE(n, "link") << "the informational head's field";
        // The head must reach its callback within 200 ms of the server writing it.
        EXPECT_LT(seen->head_at - server.head_written(), 200ms);
        // The first chunk must come more than body_delay minus 200 ms after the head: more than
        // 1800 ms in the first case, 800 ms in the second.
        EXPECT_GT(seen->first_chunk_at - seen->head_at, c.body_delay - 200ms);
        EXPECT_EQ(seen->body, "hello");
    }
}

}  // namespace
