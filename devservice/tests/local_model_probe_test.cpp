// Looking for a local model server: fake OpenAI-compatible servers on free
// loopback ports stand in for the common ones.
#include "local_model_probe.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace orvik::devservice;
using namespace std::chrono_literals;

namespace {

// Answers /v1/models with `status` and `body`; with `hang`, holds the answer until destroyed.
class ModelList {
public:
    // The handler captures status, body and hang by copy. With hang set, it blocks on done_cv_
    // until the destructor sets done_, so the server accepts the request and sends nothing while
    // the test runs.
    ModelList(int status, std::string body, bool hang = false) {
        server_.Get("/v1/models", [=, this](const httplib::Request&, httplib::Response& res) {
            if (hang) {
                std::unique_lock lock(mutex_);
                done_cv_.wait(lock, [&] { return done_; });
            }
            res.status = status;
            res.set_content(body, "application/json");
        });
        // bind_to_any_port claims a free loopback port before the listening thread starts, so
        // port() is valid as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // done_ is set under the mutex and waiters are woken before stop, so a hanging handler
    // returns; otherwise stop and join could wait on it for good.
    ~ModelList() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    int port_ = 0;
};

// The result is a port that had a listener a moment ago and now has none, so connecting to it is
// refused.
int closed_port() {
    httplib::Server s;
    return s.bind_to_any_port("127.0.0.1");  // released when `s` goes
}

}  // namespace

// Servers are tried in list order. "later" also lists a model, so finding "chosen" shows the probe
// stops at the first usable answer; the first id in its list, not the second, becomes the model.
TEST(LocalModelProbe, TakesTheFirstServerThatListsAModelSkippingSilentRefusingAndEmptyOnes) {
    ModelList hanging(200, R"({"data": [{"id": "never-seen"}]})", true);
    ModelList not_found(404, R"({"error": "no such route"})");
    ModelList empty(200, R"({"object": "list", "data": []})");
    ModelList garbage(200, "<html>not a list</html>");
    ModelList chosen(200, R"({"object": "list", "data": [{"id": "llama3.2:latest"}, {"id": "qwen"}]})");
    ModelList later(200, R"({"data": [{"id": "other"}]})");

    const std::vector<LocalServer> servers{{"closed", closed_port()}, {"hanging", hanging.port()},
                                           {"404", not_found.port()},  {"empty", empty.port()},
                                           {"garbage", garbage.port()}, {"chosen", chosen.port()},
                                           {"later", later.port()}};
    const auto start = std::chrono::steady_clock::now();
    // 300 ms is the wait allowed for each server. The hanging one spends it once, and the others
    // answer or refuse at once.
    auto found = probe_local_servers(servers, 300ms);
    // A server that accepts and never answers costs one timeout, not more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->server, "chosen");
    EXPECT_EQ(found->base_url, "http://127.0.0.1:" + std::to_string(chosen.port()) + "/v1");
    EXPECT_EQ(found->model, "llama3.2:latest");
    EXPECT_NE(probe_report(found, servers).find("chosen at " + found->base_url), std::string::npos);
    EXPECT_NE(probe_report(found, servers).find("llama3.2:latest"), std::string::npos);
}

// When every port is closed the probe gives nothing, and the report names each server with its
// port and shows the flags for setting an upstream by hand.
TEST(LocalModelProbe, NoneAnsweringGivesNothingAndTheReportSaysHowToConfigureOne) {
    const std::vector<LocalServer> servers{{"Ollama", closed_port()}, {"vLLM", closed_port()}};
    EXPECT_FALSE(probe_local_servers(servers, 300ms));
    const std::string report = probe_report(std::nullopt, servers);
    EXPECT_NE(report.find("no local model server answered"), std::string::npos) << report;
    EXPECT_NE(report.find("--upstream URL --model NAME"), std::string::npos) << report;
    EXPECT_NE(report.find("Ollama " + std::to_string(servers[0].port)), std::string::npos) << report;
}
