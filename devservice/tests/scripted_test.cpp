// The scripted mode: exact chunks, statuses, delays, held and dropped answers,
// and the record of what the app sent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service_process.hpp"

using devservice_test::ServiceProcess;
using orvik::Json;

namespace {

// Each test gets its own service started with --test-control. credential is declared after
// service, so it is read once the process exists; tests still assert started() before going on.
class Scripted : public testing::Test {
protected:
    ServiceProcess service{{"--test-control"}};
    std::string credential = service.credential();

    // Besides the credential, the headers carry a version and an Accept-Encoding that allows gzip,
    // so a test can check that streamed answers are still not compressed.
    httplib::Headers auth() const {
        return {{"AuthCookies", credential}, {"x-orvik-version", "0.1.4"}, {"Accept-Encoding", "gzip, deflate, br"}};
    }
    // Scripts one path through the control route. responses may be a single spec or an array that
    // is answered in order.
    void script(const std::string& path, Json responses) {
        service.control("/__test/script", Json{{"responses", Json{{path, std::move(responses)}}}});
    }
    // POSTs to /api/generate and collects the body as it arrives.
    httplib::Result generate(std::string& body, std::function<void(const std::string&)> on_piece = nullptr) {
        // The request is built by hand so a content_receiver sees each piece as it arrives. body
        // is captured by reference and must outlive the call.
        httplib::Request req;
        req.method = "POST";
        req.path = "/api/generate";
        req.headers = auth();
        req.set_header("Content-Type", "application/json");
        req.body = R"({"prompt":"hi","model":"auto","mode":"quick-question","context":{"selectedText":null},"history":[]})";
        // Returning true keeps the transfer going. on_piece runs after the piece is appended, so
        // it sees the body received so far.
        req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
            body.append(data, n);
            if (on_piece) on_piece(std::string(data, n));
            return true;
        };
        return service.client()->send(req);
    }
};

}  // namespace

// The two base64 pieces split one four-byte UTF-8 character across chunks, and the service must
// pass the bytes on exactly as given. The test also checks that a scripted header comes through
// and that the stream is chunked with no Content-Encoding.
TEST_F(Scripted, ChunksArriveAsScriptedWithACharacterSplitBetweenThem) {
    ASSERT_TRUE(service.started());
    // 😀 is F0 9F 98 80: "8J+Y" and "gA==" are its first three bytes and its last.
    script("/api/generate", Json{{"chunks", {"Hel", {{"base64", "8J+Y"}}, {{"base64", "gA=="}}, "lo"}},
                                 {"headers", {{"X-Trace", "abc"}}}});
    std::string body;
    auto res = generate(body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("X-Trace"), "abc");
    EXPECT_EQ(res->get_header_value("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(res->has_header("Content-Encoding")) << "streamed bodies are never compressed";
    EXPECT_EQ(body, "Hel\xF0\x9F\x98\x80lo");
}

// The second chunk is held until the first has reached the client: the stream is
// not buffered anywhere on the way, even for a client that accepts gzip.
TEST_F(Scripted, EachChunkReachesTheClientBeforeTheNextIsSent) {
    ASSERT_TRUE(service.started());
    // The "wait" entry holds the stream at gate "g" until a /__test/release names that gate.
    script("/api/generate", Json{{"chunks", {"first ", {{"wait", "g"}}, "second"}}});
    std::string body;
    std::atomic<bool> released{false};
    auto res = generate(body, [&](const std::string&) {
        // exchange makes the release happen once, on the first piece. At that point only "first "
        // may have arrived, which shows the second chunk was held back.
        if (!released.exchange(true)) {
            EXPECT_EQ(body, "first ");
            service.control("/__test/release", Json{{"gate", "g"}});
        }
    });
    ASSERT_TRUE(res);
    EXPECT_EQ(body, "first second");
}

// The specs are queued as one array and used one per request, in order. json gives an
// application/json body, body with content_type sets both, a bare status gives an empty body and
// no Content-Type, and chunk_size splits a body without changing it.
TEST_F(Scripted, StatusesAndBodiesAsGiven) {
    ASSERT_TRUE(service.started());
    struct Case {
        Json spec;
        int status;
        std::string body;
        std::string content_type;
    } cases[] = {
        {{{"status", 401}, {"json", {{"message", "expired"}}}}, 401, R"({"message":"expired"})", "application/json"},
        {{{"status", 402}, {"json", {{"message", "Out of credits"}, {"type", "BILLING"}}}},
         402,
         R"({"message":"Out of credits","type":"BILLING"})",
         "application/json"},
        {{{"status", 500}, {"body", "<html><body>boom</body></html>"}, {"content_type", "text/html"}},
         500,
         "<html><body>boom</body></html>",
         "text/html"},
        {{{"status", 204}}, 204, "", ""},
        {{{"body", "whole"}, {"chunk_size", 2}}, 200, "whole", "text/plain; charset=utf-8"},
    };
    Json queue = Json::array();
    for (const auto& c : cases) queue.push_back(c.spec);
    script("/api/generate", queue);
    for (const auto& c : cases) {
        std::string body;
        auto res = generate(body);
        ASSERT_TRUE(res) << c.spec.dump();
        EXPECT_EQ(res->status, c.status) << c.spec.dump();
        EXPECT_EQ(body, c.body) << c.spec.dump();
        EXPECT_EQ(res->get_header_value("Content-Type"), c.content_type) << c.spec.dump();
    }
    std::string body;
    EXPECT_EQ(generate(body)->status, 503) << "with the queue empty the service answers itself (no upstream here)";
}

// A repeat entry keeps answering until a reset, and anything scripted after it waits behind it, so
// the third request is still 500.
TEST_F(Scripted, MeStatusesRepeatUntilReset) {
    ASSERT_TRUE(service.started());
    auto http = service.client();
    script("/api/me", Json{{"status", 500}, {"body", "down for maintenance"}, {"repeat", true}});
    for (int i = 0; i < 2; ++i) EXPECT_EQ(http->Get("/api/me", auth())->status, 500);
    script("/api/me", Json{{"status", 200}, {"json", nullptr}});  // queued behind the repeating one
    EXPECT_EQ(http->Get("/api/me", auth())->status, 500);

    service.control("/__test/reset", Json::object());
    EXPECT_EQ(http->Get("/api/me", auth())->status, 200) << "a reset clears scripts, not sessions";
}

// head_wait holds the request at gate "me"; usual then lets the service give its normal answer,
// here an account object with an email.
TEST_F(Scripted, AHeldRequestIsAnsweredAsUsualOnceReleased) {
    ASSERT_TRUE(service.started());
    script("/api/me", Json{{"head_wait", "me"}, {"usual", true}});
    std::atomic<bool> released{false};
    // released is set before the gate opens, so an answer observed while it is still false came
    // too early.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released = true;
        service.control("/__test/release", Json{{"gate", "me"}});
    });
    auto me = service.client()->Get("/api/me", auth());
    releaser.join();
    ASSERT_TRUE(me);
    EXPECT_TRUE(released) << "answered before the gate opened";
    EXPECT_EQ(me->status, 200);
    EXPECT_TRUE(Json::parse(me->body).contains("email")) << me->body;
}

TEST_F(Scripted, JsonNullAccountCanBeScripted) {
    ASSERT_TRUE(service.started());
    script("/api/me", Json{{"json", nullptr}});
    auto res = service.client()->Get("/api/me", auth());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "null");
}

// drop closes the connection without an answer, and only once. down leaves every path unanswered
// until it is set back to false.
TEST_F(Scripted, DroppedAndDownMeanNoAnswerAtAll) {
    ASSERT_TRUE(service.started());
    auto http = service.client();
    script("/api/me", Json{{"drop", true}});
    auto dropped = http->Get("/api/me", auth());
    EXPECT_FALSE(dropped) << "connection closed without a response";
    EXPECT_EQ(http->Get("/api/me", auth())->status, 200) << "one drop only";

    service.control("/__test/script", Json{{"down", true}});
    for (const char* path : {"/api/me", "/api/presets", "/"}) EXPECT_FALSE(http->Get(path, auth())) << path;
    service.control("/__test/script", Json{{"down", false}});
    EXPECT_EQ(http->Get("/api/me", auth())->status, 200);
}

// cut sends the scripted chunks and then closes without the final chunk, so the client gets the
// bytes but the request fails.
TEST_F(Scripted, CutStreamEndsWithoutItsLastChunk) {
    ASSERT_TRUE(service.started());
    script("/api/generate", Json{{"chunks", {"partial"}}, {"cut", true}});
    std::string body;
    auto res = generate(body);
    EXPECT_FALSE(res) << "the client sees a broken stream";
    EXPECT_EQ(body, "partial");
}

// The reset clears earlier records. Each request is then recorded under its path with its method,
// lower-cased header names, body and query.
TEST_F(Scripted, RequestsAreRecordedWithHeadersAndBody) {
    ASSERT_TRUE(service.started());
    auto http = service.client();
    service.control("/__test/reset", Json::object());
    std::string body;
    script("/api/generate", Json{{"body", "ok"}});
    ASSERT_TRUE(generate(body));
    ASSERT_TRUE(http->Get("/api/exchange-key?key=abc-123", httplib::Headers{{"x-orvik-version", "0.1.4"}}));
    ASSERT_TRUE(http->Get("/api/me"));

    Json generated = service.requests("/api/generate");
    ASSERT_EQ(generated.size(), 1u);
    EXPECT_EQ(generated[0]["method"], "POST");
    EXPECT_EQ(generated[0]["headers"]["authcookies"], credential);
    EXPECT_EQ(generated[0]["headers"]["x-orvik-version"], "0.1.4");
    EXPECT_EQ(generated[0]["headers"]["content-type"], "application/json");
    EXPECT_EQ(Json::parse(generated[0]["body"].get<std::string>())["prompt"], "hi");

    Json exchanged = service.requests("/api/exchange-key");
    ASSERT_EQ(exchanged.size(), 1u);
    EXPECT_EQ(exchanged[0]["query"]["key"], "abc-123");

    Json me = service.requests("/api/me");
    ASSERT_EQ(me.size(), 1u);
    EXPECT_FALSE(me[0]["headers"].contains("authcookies")) << "an absent header is recorded as absent";
}

// Each script gets 400, and a refused script queues none of its parts: after the two-entry list
// with one bad base64 entry, /api/me still answers 401. Refused are a status below 100, bad
// base64, a Content-Length header, a body together with chunks, cut without chunks, an unknown
// key, usual with a status, a control path, a non-boolean down and a non-object top level.
TEST_F(Scripted, InvalidScriptsAreRefusedWhole) {
    ASSERT_TRUE(service.started());
    auto http = service.client();
    const char* bad[] = {
        R"({"responses": {"/api/me": {"status": 99}}})",
        R"({"responses": {"/api/me": [{"status": 200}, {"chunks": [{"base64": "***"}]}]}})",
        R"({"responses": {"/api/me": {"headers": {"Content-Length": "3"}}}})",
        R"({"responses": {"/api/me": {"body": "a", "chunks": ["b"]}}})",
        R"({"responses": {"/api/me": {"cut": true}}})",
        R"({"responses": {"/api/me": {"sometimes": 1}}})",
        R"({"responses": {"/api/me": {"usual": true, "status": 500}}})",
        R"({"responses": {"/__test/reset": {"status": 200}}})",
        R"({"down": "yes"})",
        R"([1])",
    };
    for (const char* body : bad) {
        auto res = http->Post("/__test/script", body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << body;
    }
    EXPECT_EQ(http->Get("/api/me")->status, 401) << "nothing of the refused scripts was queued";
}

// A web page may post forms and plain text to any address without asking; only a JSON body is obeyed.
TEST_F(Scripted, ControlBodiesMustBeJson) {
    ASSERT_TRUE(service.started());
    auto http = service.client();
    const char* script = R"({"responses": {"/api/me": {"status": 200, "json": {"id": "forged"}}}})";
    for (const char* type : {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x",
                             "application/jsonx"}) {
        auto res = http->Post("/__test/script", script, type);
        ASSERT_TRUE(res);
        EXPECT_GE(res->status, 400) << type;  // the library itself refuses a malformed multipart body
    }
    // A control route that is sent a body type other than JSON answers 415, even the reset with an
    // empty body.
    EXPECT_EQ(http->Post("/__test/script", script, "text/plain")->status, 415);
    EXPECT_EQ(http->Post("/__test/reset", "", "text/plain")->status, 415);
    EXPECT_EQ(http->Get("/api/me")->status, 401) << "nothing was queued";
    // The media type matches without regard to case, and a parameter such as charset is allowed.
    EXPECT_EQ(http->Post("/__test/script", script, "Application/JSON; charset=utf-8")->status, 200);
    EXPECT_EQ(http->Get("/api/me")->status, 200);
}

// Without --test-control the control routes do not exist and give 404, and the post changes
// nothing: /api/me still asks for a credential.
TEST(ScriptedMode, ControlRoutesNeedTheFlag) {
    ServiceProcess service({});
    ASSERT_TRUE(service.started());
    auto res = service.client()->Post("/__test/script", R"({"down": true})", "application/json");
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(service.client()->Get("/api/me")->status, 401);
}
