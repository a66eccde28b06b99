// Connections as the service keeps them: clients that send their request head
// slowly or without end neither grow the service nor take its workers from
// everyone else, and ordinary keep-alive and pipelined requests still work.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "service_process.hpp"

using devservice_test::connect_raw;
using devservice_test::exchange_raw;
using devservice_test::resident_kib;
using devservice_test::ServiceProcess;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr const char* kHeadStart = "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// True when the service has answered or closed the connection; does not wait.
bool closed_by_service(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

struct Flood {
    bool closed = false;
    size_t sent = 0;
    std::string answer;
};

// Sends a head start and then `filler` over and over, until the service closes
// the connection or `limit` bytes have gone.
Flood flood(int fd, const std::string& filler, size_t limit) {
    std::string chunk;
    while (chunk.size() < 16 * 1024) chunk += filler;
    Flood f;
    if (send(fd, kHeadStart, std::strlen(kHeadStart), MSG_NOSIGNAL) < 0) return f;
    while (f.sent < limit) {
        pollfd p{fd, POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 10'000) <= 0) return f;  // neither read from nor closed: stuck
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) break;
        ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) break;  // reset by the service
        f.sent += static_cast<size_t>(n);
    }
    if (f.sent >= limit) return f;
    f.closed = true;
    f.answer = exchange_raw(fd, "", 2s);
    return f;
}

}  // namespace

TEST(SlowClients, EndlessHeadsAreCutOffWithoutGrowingTheService) {
    ServiceProcess service({});
    ASSERT_TRUE(service.started());
    struct Attack {
        const char* what;
        std::string filler;
    } attacks[] = {
        {"endless header lines", "X-Filler: 0123456789abcdef\r\n"},
        {"one endless header line", "0123456789abcdef"},
        {"endless lines that never end the head", "\n"},
    };
    constexpr size_t kLimit = 16 * 1024 * 1024;
    for (const Attack& attack : attacks) {
        long before = resident_kib(service.pid());
        int fd = connect_raw(service.port());
        ASSERT_GE(fd, 0);
        Flood f = flood(fd, attack.filler, kLimit);
        long after = resident_kib(service.pid());
        close(fd);
        EXPECT_TRUE(f.closed) << attack.what << ": still read after " << f.sent << " bytes";
        if (!f.answer.empty()) {
            EXPECT_EQ(f.answer.rfind("HTTP/1.1 431 ", 0), 0u) << attack.what << ": " << f.answer.substr(0, 40);
        }
        EXPECT_LT(after - before, 8 * 1024) << attack.what << ": resident memory grew from " << before << " to "
                                            << after << " KiB";
    }
    auto me = service.client()->Get("/api/me");
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 401);
}

TEST(SlowClients, SlowHeadsNeitherStarveTheWorkersNorOutstayTheirDeadline) {
    ServiceProcess service({"--test-control"});
    ASSERT_TRUE(service.started());
    std::string credential = service.credential();

    // More slow connections than the service has workers, each sending one header
    // line every 2 s: always within the read timeout, never ending the head.
    constexpr int kSlow = 40;
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
        int fd = connect_raw(service.port());
        ASSERT_GE(fd, 0);
        ASSERT_GT(send(fd, kHeadStart, std::strlen(kHeadStart), MSG_NOSIGNAL), 0);
        slow.push_back(fd);
    }
    auto started = Clock::now();
    std::vector<Clock::duration> closed_after(kSlow, Clock::duration::max());
    std::atomic<bool> quit{false};
    std::thread trickle([&] {
        for (int round = 0; !quit && Clock::now() - started < 40s; ++round) {
            bool any_open = false;
            for (int i = 0; i < kSlow; ++i) {
                if (closed_after[i] != Clock::duration::max()) continue;
                if (closed_by_service(slow[i]) || send(slow[i], "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) < 0)
                    closed_after[i] = Clock::now() - started;
                else any_open = true;
            }
            if (!any_open) break;
            for (int t = 0; t < 20 && !quit; ++t) std::this_thread::sleep_for(100ms);
        }
    });

    std::this_thread::sleep_for(1s);
    auto http = service.client();
    http->set_read_timeout(10, 0);
    auto me = http->Get("/api/me", httplib::Headers{{"AuthCookies", credential}});
    EXPECT_TRUE(me) << "no answer within 10 s while slow heads are open";
    if (me) {
        EXPECT_EQ(me->status, 200);
    } else {
        quit = true;
    }
    trickle.join();

    for (int i = 0; i < kSlow; ++i) {
        EXPECT_LT(closed_after[i], 25s) << "slow connection " << i << " outlived the head deadline";
        close(slow[i]);
    }
}

TEST(SlowClients, ConnectionsPerClientAddressAreBounded) {
    ServiceProcess service({"--max-connections-per-address", "4"});
    ASSERT_TRUE(service.started());
    const std::string request = "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

    std::vector<int> held;
    for (int i = 0; i < 4; ++i) {
        int fd = connect_raw(service.port());
        ASSERT_GE(fd, 0);
        ASSERT_GT(send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL), 0);  // a head under way
        held.push_back(fd);
    }

    int fifth = connect_raw(service.port());
    ASSERT_GE(fifth, 0);
    std::string refused = exchange_raw(fifth, "", 8s);
    close(fifth);
    EXPECT_EQ(refused.rfind("HTTP/1.1 503 ", 0), 0u) << "fifth connection from 127.0.0.1: " << refused;

    int other = connect_raw(service.port(), "127.0.0.2");
    ASSERT_GE(other, 0) << "cannot connect from 127.0.0.2";
    std::string answer = exchange_raw(other, request, 8s);
    close(other);
    EXPECT_EQ(answer.rfind("HTTP/1.1 401 ", 0), 0u) << "another address is not bounded by 127.0.0.1's connections";

    // A connection that ends gives its place back.
    close(held.back());
    held.pop_back();
    bool answered = false;
    for (auto deadline = Clock::now() + 5s; !answered && Clock::now() < deadline;) {
        int fd = connect_raw(service.port());
        answered = exchange_raw(fd, request, 2s).rfind("HTTP/1.1 401 ", 0) == 0;
        close(fd);
    }
    EXPECT_TRUE(answered);
    for (int fd : held) close(fd);
}

TEST(Connections, KeepAliveAndPipelinedRequestsAreServedInTurn) {
    ServiceProcess service({});
    ASSERT_TRUE(service.started());
    int fd = connect_raw(service.port());
    ASSERT_GE(fd, 0);
    auto statuses = [](const std::string& answers) {
        std::vector<int> found;
        for (size_t at = answers.find("HTTP/1.1 "); at != std::string::npos; at = answers.find("HTTP/1.1 ", at + 1))
            found.push_back(std::atoi(answers.c_str() + at + 9));
        return found;
    };

    // Two requests in one write, the first with a body: each is answered, in order.
    std::string answers = exchange_raw(fd,
                                       "POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc"
                                       "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                                       1s);
    EXPECT_EQ(statuses(answers), (std::vector<int>{404, 401})) << answers;

    // The same connection serves more, up to the library's five, and then closes.
    for (int i = 0; i < 3; ++i) answers = exchange_raw(fd, "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 1s);
    EXPECT_EQ(statuses(answers), std::vector<int>{401}) << answers;
    EXPECT_NE(answers.find("Connection: close"), std::string::npos) << answers;
    EXPECT_TRUE(closed_by_service(fd));
    close(fd);
}
