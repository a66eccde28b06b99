// /api/generate answered from an OpenAI-compatible server: a fake one in this
// test process that streams server-sent events.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "service_process.hpp"

using devservice_test::ServiceProcess;
using orvik::Json;

namespace {

// Streams the given pieces of an event stream, each one written on its own.
class FakeUpstream {
public:
    // Written in order, each as a separate sink write, so the service sees them as separate
    // arrivals.
    std::vector<std::string> pieces;
    // Any other status answers `error_body` at once and streams nothing.
    int status = 200;
    std::string error_body;
    // When set, the piece at this index is held until `release_held` is called.
    std::optional<size_t> hold_before;
    bool cut = false;  // close without the closing chunk

    // The handler runs on the server thread, so it stores the body and the Authorization header
    // under `mutex_` for the test thread to read.
    FakeUpstream() {
        server_.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                request_body_ = req.body;
                authorization_ = req.get_header_value("Authorization");
            }
            if (status != 200) {
                res.status = status;
                res.set_content(error_body, "application/json");
                return;
            }
            res.set_chunked_content_provider("text/event-stream", [this](size_t, httplib::DataSink& sink) {
                for (size_t i = 0; i < pieces.size(); ++i) {
                    // An unset optional never equals an index, so nothing is held. The wait
                    // predicate returns at once if `release_held` already ran, so an early release
                    // is not lost.
                    if (hold_before == i) {
                        std::unique_lock lock(mutex_);
                        released_cv_.wait(lock, [&] { return released_; });
                    }
                    // A failed write means the service hung up; returning false abandons the
                    // transfer.
                    if (!sink.write(pieces[i].data(), pieces[i].size())) return false;
                }
                if (cut) return false;
                sink.done();
                return true;
            });
        });
        // Binding before the thread starts listening makes `base_url` valid as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FakeUpstream() {
        // Releasing first lets a provider blocked on the condition finish, so stopping and joining
        // cannot hang.
        release_held();
        server_.stop();
        thread_.join();
    }
    // The handler's route is this base followed by /chat/completions.
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }
    void release_held() {
        std::lock_guard lock(mutex_);
        released_ = true;
        released_cv_.notify_all();
    }
    Json request() {
        std::lock_guard lock(mutex_);
        return Json::parse(request_body_, nullptr, false);
    }
    std::string authorization() {
        std::lock_guard lock(mutex_);
        return authorization_;
    }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
    std::string request_body_, authorization_;
};

// The content is inserted without JSON escaping, so callers pass no quotes or backslashes.
std::string event(const std::string& content) {
    return "data: {\"choices\":[{\"delta\":{\"content\":\"" + content + "\"}}]}\n\n";
}

struct Answer {
    std::optional<httplib::Response> response;  // none when the transfer failed
    std::string body;
};

// Sends a POST whose body is received piece by piece. `on_piece` sees each chunk as it arrives,
// and `body` collects them all.
Answer generate(const ServiceProcess& service, const std::string& credential, const Json& body,
                std::function<void(const std::string&)> on_piece = nullptr) {
    Answer a;
    httplib::Request req;
    req.method = "POST";
    req.path = "/api/generate";
    req.headers = {{"AuthCookies", credential}, {"x-orvik-version", "0.1.4"}};
    req.set_header("Content-Type", "application/json");
    req.body = body.dump();
    // Captures `a` and `on_piece` by reference; both outlive the send below.
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        a.body.append(data, n);
        if (on_piece) on_piece(std::string(data, n));
        return true;
    };
    if (auto res = service.client()->send(req)) a.response = *res;
    return a;
}

// Carries context and one history turn, so the tests can check where each lands in the upstream
// messages.
Json request_body(const char* mode = "quick-question") {
    return Json{{"prompt", "Say hello"},
                {"model", "gpt-4o-mini"},
                {"mode", mode},
                {"context", {{"screenshot", "iVBORw0KGgo="}, {"selectedText", "hi there"}, {"appName", "Notes"}}},
                {"history", {{{"prompt", "before"}, {"answer", "earlier answer"}, {"createdAt", 1}}}}};
}

}  // namespace

TEST(Upstream, StreamsDeltasAsTheyArriveWithSplitCharacters) {
    FakeUpstream upstream;
    upstream.pieces = {
        ": ping\n\n",
        event("Hello"),
        // One event's line split inside 😀 (F0 9F | 98 80) between two writes...
        "data: {\"choices\":[{\"delta\":{\"content\":\" w\xC3\xB6rld \xF0\x9F",
        "\x98\x80\"}}]}\n\n",
        // ...and é (C3 | A9) split between two events, as some servers send it.
        event(" caf\xC3"),
        event("\xA9"),
        "data: [DONE]\n\n",
    };
    // Index 2 is the first half of the split event. The ping line is not content, so the first
    // chunk the client gets can only be "Hello", and that chunk releases the rest. The test
    // therefore passes only if the service forwards text before the upstream finishes.
    upstream.hold_before = 2;
    ServiceProcess service({"--test-control", "--upstream", upstream.base_url(), "--api-key-env", "DEVSERVICE_TEST_KEY"},
                           {{"DEVSERVICE_TEST_KEY", "sk-local-test"}});
    ASSERT_TRUE(service.started());

    // The rest of the stream is held upstream until "Hello" has reached this client.
    auto answer = generate(service, service.credential(), request_body(), [&](const std::string&) {
        upstream.release_held();
    });
    ASSERT_TRUE(answer.response);
    EXPECT_EQ(answer.response->status, 200);
    // Both split characters must come out whole, so the service keeps partial lines across writes
    // and partial characters across events.
    EXPECT_EQ(answer.body, "Hello w\xC3\xB6rld \xF0\x9F\x98\x80 caf\xC3\xA9");

    EXPECT_EQ(upstream.authorization(), "Bearer sk-local-test");
    Json sent = upstream.request();
    EXPECT_EQ(sent["model"], "gpt-4o-mini") << "no --model: the app's choice";
    EXPECT_EQ(sent["stream"], true);
    const Json& messages = sent["messages"];
    // Four messages in order: instructions naming the app, the earlier prompt, the earlier answer,
    // and the current turn with text and image.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1]["content"], "before");
    EXPECT_EQ(messages[2]["content"], "earlier answer");
    // The screenshot's base64 is sent as a PNG data URL.
    EXPECT_EQ(messages[3]["content"][1]["image_url"]["url"], "data:image/png;base64,iVBORw0KGgo=");
    std::string text = messages[3]["content"][0]["text"];
    EXPECT_NE(text.find("hi there"), std::string::npos);
    EXPECT_NE(messages[0]["content"].get<std::string>().find("Notes"), std::string::npos);
}

TEST(Upstream, ConfiguredModelAndInsertInstructions) {
    FakeUpstream upstream;
    upstream.pieces = {event("Bonjour"), "data: [DONE]\n\n"};
    ServiceProcess service({"--test-control", "--upstream", upstream.base_url(), "--model", "llama3.2"});
    ASSERT_TRUE(service.started());
    auto answer = generate(service, service.credential(), request_body("insert"));
    ASSERT_TRUE(answer.response);
    EXPECT_EQ(answer.body, "Bonjour");
    Json sent = upstream.request();
    EXPECT_EQ(sent["model"], "llama3.2");
    EXPECT_NE(sent["messages"][0]["content"].get<std::string>().find("only the text to insert"), std::string::npos);
    EXPECT_EQ(upstream.authorization(), "") << "no key in the environment, no Authorization header";
}

TEST(Upstream, FailuresBecomeJsonErrorsThatSayWhatToDo) {
    FakeUpstream failing;
    failing.status = 404;
    failing.error_body = R"({"error":{"message":"model \"gpt-4o-mini\" not found, try pulling it first"}})";
    FakeUpstream empty;
    empty.pieces = {"data: [DONE]\n\n"};
    FakeUpstream erroring;
    erroring.pieces = {"data: {\"error\":{\"message\":\"out of memory\"}}\n\n"};

    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> says;
    } cases[] = {
        {{}, 503, {"--upstream", "--model", "11434"}},
        {{"--upstream", "http://127.0.0.1:9/v1"}, 502, {"could not be reached", "--upstream"}},
        {{"--upstream", failing.base_url()}, 502, {"answered 404", "try pulling it first", "--model"}},
        {{"--upstream", empty.base_url()}, 502, {"empty answer"}},
        {{"--upstream", erroring.base_url()}, 502, {"out of memory"}},
    };
    for (auto& c : cases) {
        // Prepended so that `credential()` works in every case.
        c.args.insert(c.args.begin(), "--test-control");
        ServiceProcess service(c.args);
        ASSERT_TRUE(service.started());
        auto answer = generate(service, service.credential(), request_body());
        ASSERT_TRUE(answer.response);
        EXPECT_EQ(answer.response->status, c.status) << answer.body;
        Json error = Json::parse(answer.body, nullptr, false);
        ASSERT_TRUE(error.is_object()) << answer.body;
        std::string message = error["message"];
        for (const auto& s : c.says) EXPECT_NE(message.find(s), std::string::npos) << message;
        // Each error must also carry a string "type" beside its message.
        EXPECT_TRUE(error["type"].is_string());
    }
}

TEST(Upstream, AutoWithoutAConfiguredModelIsExplained) {
    FakeUpstream upstream;
    ServiceProcess service({"--test-control", "--upstream", upstream.base_url()});
    ASSERT_TRUE(service.started());
    Json body = request_body();
    // "auto" needs --model; without it the answer is 503 and names the option.
    body["model"] = "auto";
    auto answer = generate(service, service.credential(), body);
    ASSERT_TRUE(answer.response);
    EXPECT_EQ(answer.response->status, 503);
    EXPECT_NE(answer.body.find("--model"), std::string::npos);
}

TEST(Upstream, GenerateChecksCredentialAndBody) {
    FakeUpstream upstream;
    ServiceProcess service({"--test-control", "--upstream", upstream.base_url(), "--model", "m"});
    ASSERT_TRUE(service.started());
    // An empty credential gets 401. With a valid credential, an unknown mode gets 400 and the
    // message names the field.
    EXPECT_EQ(generate(service, "", request_body()).response->status, 401);
    Json bad = request_body();
    bad["mode"] = "shout";
    auto answer = generate(service, service.credential(), bad);
    EXPECT_EQ(answer.response->status, 400);
    EXPECT_NE(answer.body.find("mode"), std::string::npos);
}

TEST(Upstream, EndWithoutDoneCompletesButABreakBreaksTheAnswer) {
    FakeUpstream ended;
    // The last event lacks its blank line and there is no [DONE], yet the transfer ends cleanly
    // and its text still arrives.
    ended.pieces = {event("part one"), "data: {\"choices\":[{\"delta\":{\"content\":\" and two\"}}]}"};
    FakeUpstream broken;
    // Same text, but `cut` drops the closing chunk. The client gets the full text, but the
    // transfer fails.
    broken.pieces = {event("part one"), event(" and two")};
    broken.cut = true;

    for (auto* upstream : {&ended, &broken}) {
        ServiceProcess service({"--test-control", "--upstream", upstream->base_url(), "--model", "m"});
        ASSERT_TRUE(service.started());
        auto answer = generate(service, service.credential(), request_body());
        EXPECT_EQ(answer.body, "part one and two");
        // A response exists only for the cleanly ended upstream.
        EXPECT_EQ(answer.response.has_value(), upstream == &ended)
            << "a broken upstream stream reaches the client as a broken stream";
    }
}
