// Generations against a model that never answers must not starve the service:
// a cap on the wait for the first text, a cap on answers at once, and a client
// that leaves frees its worker.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "service_process.hpp"

using devservice_test::ServiceProcess;
using orvik::Json;
using Clock = std::chrono::steady_clock;

namespace {

// Accepts connections into its backlog and never reads or answers them.
class SilentUpstream {
public:
    SilentUpstream() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 512);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentUpstream() { close(fd_); }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

const std::string kBody = R"({"prompt":"Say hello","model":"gpt-4o-mini","mode":"quick-question","context":{},"history":[]})";

// A generate request sent on a raw socket; the caller decides when the client leaves.
int start_generation(int port, const std::string& credential) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    std::string request = "POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthCookies: " + credential +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(kBody.size()) +
                          "\r\n\r\n" + kBody;
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(GenerationLimits, AbandonedGenerationsLeaveTheServiceAnswering) {
    SilentUpstream upstream;
    ServiceProcess service({"--test-control", "--quiet", "--upstream", upstream.base_url(), "--model", "m"});
    ASSERT_TRUE(service.started());
    std::string credential = service.credential();

    std::vector<int> clients;
    for (int i = 0; i < 40; ++i) clients.push_back(start_generation(service.port(), credential));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every request is in its route
    for (int fd : clients) {
        ASSERT_GE(fd, 0);
        close(fd);
    }

    auto http = service.client();
    http->set_read_timeout(1, 0);
    auto started = Clock::now();
    auto me = http->Get("/api/me", httplib::Headers{{"AuthCookies", credential}});
    ASSERT_TRUE(me) << "no answer within a second";
    EXPECT_EQ(me->status, 200);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));

    // The departed clients' slots come free long before the first-text limit: a new
    // generation is taken (it waits on the silent model) instead of being refused as busy.
    bool taken = false;
    for (auto deadline = Clock::now() + std::chrono::seconds(10); !taken && Clock::now() < deadline;) {
        auto probe = service.client();
        probe->set_read_timeout(1, 0);
        auto res = probe->Post("/api/generate", httplib::Headers{{"AuthCookies", credential}}, kBody,
                               "application/json");
        if (!res) taken = true;  // still waiting for the model: it holds a slot
        else std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(taken);
}

TEST(GenerationLimits, AnswersBeyondTheLimitAreRefusedAsBusy) {
    SilentUpstream upstream;
    ServiceProcess service({"--test-control", "--quiet", "--upstream", upstream.base_url(), "--model", "m",
                            "--max-generations", "2"});
    ASSERT_TRUE(service.started());
    std::string credential = service.credential();
    int first = start_generation(service.port(), credential);
    int second = start_generation(service.port(), credential);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    auto res = service.client()->Post("/api/generate", httplib::Headers{{"AuthCookies", credential}}, kBody,
                                      "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    Json body = Json::parse(res->body, nullptr, false);
    EXPECT_EQ(body["type"], "BUSY");
    EXPECT_NE(body["message"].get<std::string>().find("--max-generations"), std::string::npos) << res->body;
    close(first);
    close(second);
}

TEST(GenerationLimits, ASilentModelEndsAtTheFirstTextLimit) {
    SilentUpstream upstream;
    ServiceProcess service({"--test-control", "--quiet", "--upstream", upstream.base_url(), "--model", "m",
                            "--first-token-timeout", "1"});
    ASSERT_TRUE(service.started());
    auto started = Clock::now();
    auto res = service.client()->Post("/api/generate", httplib::Headers{{"AuthCookies", service.credential()}},
                                      kBody, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 504);
    Json body = Json::parse(res->body, nullptr, false);
    EXPECT_EQ(body["type"], "UPSTREAM_TIMEOUT");
    EXPECT_NE(body["message"].get<std::string>().find("within 1 second."), std::string::npos) << res->body;
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
}
