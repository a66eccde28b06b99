// The browser sign-in and the account, against the running service.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "service_process.hpp"
#include "tokens.hpp"

using devservice_test::ServiceProcess;
using orvik::Json;

namespace {

// Each test starts its own service, so reusing this key never meets state left by another test.
constexpr const char* kKey = "3b241101-e2bb-4255-8caf-4136c566a962";

// The key is appended without encoding, so malformed keys reach the service exactly as written.
std::string exchange_path(const std::string& key) { return "/api/exchange-key?key=" + key; }

}  // namespace

// Walks one key through its states: unknown (404), page opened (425), approved (200 with cookies),
// then collected and gone (404).
TEST(SignIn, KeyExchangeFromPendingToApprovedToCollected) {
    ServiceProcess service({});
    ASSERT_TRUE(service.started());
    auto http = service.client();

    EXPECT_EQ(http->Get(exchange_path(kKey).c_str())->status, 404) << "before the browser opens the page";

    auto page = http->Get((std::string("/obtain-login-token?key=") + kKey).c_str());
    ASSERT_EQ(page->status, 200);
    // The page must carry the key in a hidden form field, have an approve button and send a CSP
    // whose default source is 'none'.
    EXPECT_NE(page->body.find(std::string("name=\"key\" value=\"") + kKey + "\""), std::string::npos);
    EXPECT_NE(page->body.find("id=\"approve\""), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);

    EXPECT_EQ(http->Get(exchange_path(kKey).c_str())->status, 425) << "opened, not approved";

    // Pressing the button posts the form, with the browser's Origin.
    httplib::Headers origin{{"Origin", service.base_url()}};
    // An Origin equal to the service's own base URL plays the browser's same-site post; a foreign
    // Origin is refused in a later test. The plan field becomes the subscription status checked at
    // the end.
    auto approved = http->Post("/obtain-login-token", origin,
                               std::string("key=") + kKey + "&email=ada%40example.com&plan=trialing",
                               "application/x-www-form-urlencoded");
    ASSERT_EQ(approved->status, 200);
    EXPECT_NE(approved->body.find("ada@example.com"), std::string::npos);

    auto collected = http->Get(exchange_path(kKey).c_str());
    ASSERT_EQ(collected->status, 200);
    Json cookies = Json::parse(collected->body);
    ASSERT_TRUE(cookies["authCookie"].is_string() && cookies["refreshCookie"].is_string());
    EXPECT_FALSE(cookies["authCookie"].get<std::string>().empty());
    EXPECT_NE(cookies["authCookie"], cookies["refreshCookie"]);
    EXPECT_EQ(http->Get(exchange_path(kKey).c_str())->status, 404) << "the key is good for one exchange";

    // The AuthCookies header is the two cookies joined by "; ", the same form that `credential()`
    // answers.
    std::string credential = cookies["authCookie"].get<std::string>() + "; " + cookies["refreshCookie"].get<std::string>();
    auto me = http->Get("/api/me", httplib::Headers{{"AuthCookies", credential}});
    ASSERT_EQ(me->status, 200);
    Json account = Json::parse(me->body);
    EXPECT_EQ(account["email"], "ada@example.com");
    EXPECT_EQ(account["subscription"]["status"], "trialing");
}

TEST(SignIn, SignInPageAndExchangeRefuseMalformedKeys) {
    ServiceProcess service({});
    ASSERT_TRUE(service.started());
    auto http = service.client();
    // An empty key, an encoded tag and an encoded space must each get 400, both from the page and
    // from the exchange.
    for (const char* key : {"", "%3Cscript%3E", "a%20b"}) {
        EXPECT_EQ(http->Get((std::string("/obtain-login-token?key=") + key).c_str())->status, 400) << key;
        EXPECT_EQ(http->Get(exchange_path(key).c_str())->status, 400) << key;
    }
}

TEST(SignIn, FormPostedFromAnotherSiteIsRefused) {
    ServiceProcess service({});
    ASSERT_TRUE(service.started());
    auto http = service.client();
    auto res = http->Post("/obtain-login-token", httplib::Headers{{"Origin", "https://evil.example"}},
                          std::string("key=") + kKey, "application/x-www-form-urlencoded");
    EXPECT_EQ(res->status, 403);
    // A refused post must not approve the key, so the exchange still finds no key.
    EXPECT_EQ(http->Get(exchange_path(kKey).c_str())->status, 404);
}

TEST(SignIn, RequestsNamingAnotherHostAreRefused) {
    ServiceProcess service({});
    ASSERT_TRUE(service.started());
    // Only the Host header differs. The connection still comes from loopback, yet the request is
    // refused.
    auto res = service.client()->Get("/api/me", httplib::Headers{{"Host", "rebound.example:8787"}});
    EXPECT_EQ(res->status, 403);
}

TEST(Account, MeAndPresetsNeedAValidCredential) {
    // --test-control enables the /__test routes that `credential()` uses.
    ServiceProcess service({"--test-control"});
    ASSERT_TRUE(service.started());
    auto http = service.client();
    std::string credential = service.credential();
    ASSERT_FALSE(credential.empty());

    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"no header", {}, 401},
        {"empty header", {{"AuthCookies", ""}}, 401},
        {"unknown credential", {{"AuthCookies", "a; b"}}, 401},
        {"refresh part altered", {{"AuthCookies", credential + "x"}}, 401},
        {"valid", {{"AuthCookies", credential}}, 200},
    };
    for (const auto& c : cases) {
        for (const char* path : {"/api/me", "/api/presets", "/dashboard/presets"}) {
            auto res = http->Get(path, c.headers);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, c.status) << c.what << " " << path;
            // path[1] == 'a' selects the two /api routes. Only they are checked for a JSON
            // message; the /dashboard route is checked for status alone.
            if (c.status == 401 && path[1] == 'a') {
                EXPECT_TRUE(Json::parse(res->body)["message"].is_string());
            }
        }
    }
    Json presets = Json::parse(http->Get("/api/presets", httplib::Headers{{"AuthCookies", credential}})->body);
    ASSERT_TRUE(presets["presets"].is_array());
    EXPECT_FALSE(presets["presets"].empty());
    for (const auto& p : presets["presets"]) EXPECT_TRUE(p["name"].is_string() && p["prompt"].is_string());
}

TEST(Account, SessionsOutliveARestartWithAStateFile) {
    std::string state = testing::TempDir() + "devservice_state_test.sqlite";
    // Clears a file left by an earlier run so the first service starts with empty state.
    std::remove(state.c_str());
    std::string credential;
    {
        ServiceProcess first({"--test-control", "--state", state});
        ASSERT_TRUE(first.started());
        credential = first.credential();
    }
    // Without --test-control, the credential can only be honored from the state file.
    ServiceProcess second({"--state", state});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.client()->Get("/api/me", httplib::Headers{{"AuthCookies", credential}})->status, 200);
    std::remove(state.c_str());
}

TEST(Account, SessionsExpireAfterTheirLifetime) {
    std::string state = testing::TempDir() + "devservice_expiry_test.sqlite";
    std::remove(state.c_str());
    ServiceProcess service({"--test-control", "--state", state, "--session-days", "2"});
    ASSERT_TRUE(service.started());
    // Two separate sessions: one is aged and the other stays as a control.
    std::string fresh = service.credential(), aged = service.credential();
    auto me = [&](const std::string& credential) {
        return service.client()->Get("/api/me", httplib::Headers{{"AuthCookies", credential}})->status;
    };
    ASSERT_EQ(me(aged), 200);

    // Backdate one session to three days ago, as if it had been signed in then.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(state.c_str(), &db), SQLITE_OK);
    // The running service may hold the database; the 2000 ms busy timeout waits for its lock
    // instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    // 3 * 86400000 is three days in milliseconds. With --session-days 2, the aged session ends up
    // one day past its lifetime. The row is found by the same digest function, and a change count
    // of 1 confirms exactly one session moved.
    std::string sql = "UPDATE sessions SET created_at = created_at - 3 * 86400000 WHERE digest = '" +
                      orvik::devservice::credential_digest(aged) + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);

    EXPECT_EQ(me(aged), 401);
    EXPECT_EQ(me(fresh), 200);
    std::remove(state.c_str());
}

TEST(Presets, ServedFromTheFileAsItIsNow) {
    std::string file = testing::TempDir() + "devservice_presets_test.json";
    // Overwrites the whole file, so the content can change while the service runs.
    auto write = [&](const std::string& text) {
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    write(R"([{"id": 1, "name": "One", "prompt": "first"}])");
    ServiceProcess service({"--test-control", "--presets", file});
    ASSERT_TRUE(service.started());
    auto http = service.client();
    httplib::Headers auth{{"AuthCookies", service.credential()}};

    EXPECT_EQ(Json::parse(http->Get("/api/presets", auth)->body),
              Json::parse(R"({"presets": [{"id": 1, "name": "One", "prompt": "first"}]})"));
    // Breaking the file after startup must give 500 with a message naming the file, so the file is
    // read again on each request.
    write("{broken");
    auto broken = http->Get("/api/presets", auth);
    EXPECT_EQ(broken->status, 500);
    EXPECT_NE(Json::parse(broken->body)["message"].get<std::string>().find(file), std::string::npos);
    std::remove(file.c_str());
}

TEST(Startup, RefusesUnsafeOrBrokenSettings) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--host", "0.0.0.0"}, 2, "loopback"},
        {{"--presets", "/nonexistent/presets.json"}, 1, "presets"},
        {{"--upstream", "ftp://127.0.0.1/v1"}, 1, "http"},
    };
    // Each case must exit with its status and mention its word on stderr: 2 for a non-loopback
    // host, 1 for the other two.
    for (const auto& c : cases) {
        auto r = devservice_test::run_to_end(c.args);
        EXPECT_EQ(r.exit_status, c.status) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(Pages, BrowserPagesAnswer) {
    ServiceProcess service({});
    ASSERT_TRUE(service.started());
    auto http = service.client();
    // Each page must answer 200 as UTF-8 HTML. Unknown paths under /dashboard and /api must still
    // answer 404.
    for (const char* path : {"/", "/dashboard", "/dashboard/billing", "/discord"}) {
        auto res = http->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
    }
    EXPECT_EQ(http->Get("/dashboard/nothing")->status, 404);
    EXPECT_EQ(http->Get("/api/nothing")->status, 404);
}
