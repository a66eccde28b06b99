/*
 * Tests the commands a page uses: dialogs, opening an address, content protection support and
 * event broadcast. They are registered through add_app_facilities with callbacks that record into
 * the fixture. ask logs the parent window's label and the request, then answers with the current
 * `answer`. open_url logs the address, and last_tray_click reports tray_clicked. Each command runs
 * as if sent from a named window, whose last_input time is one of the two signs that the user
 * acted.
 */
#include <gtest/gtest.h>

#include <optional>

#include "commands/command_registry.hpp"
#include "shell/command_context.hpp"
#include "support/fake_shell.hpp"

using orvik::CommandContext;
using orvik::CommandTable;
using orvik::Json;
using orvik::Reply;
using orvik::Result;
using orvik::shell::DialogKind;
using orvik::shell::DialogRequest;
using orvik::testing::FakeApp;

namespace {

// One record for each dialog shown, with the window it was shown over.
struct Asked {
    std::string parent;
    DialogRequest request;
};

class PageFacilities : public ::testing::Test {
protected:
    void SetUp() override {
        orvik::add_window_commands(table);
        // The stubs give fixed answers. Only open_url, last_tray_click and ask feed what the tests
        // check.
        orvik::add_app_facilities(
            table, {.version = "1.0.0",
                    .config = Json::object(),
                    .os_info = [] { return Json::object(); },
                    .autostart_is_enabled = [] { return Result<bool>(false); },
                    .autostart_enable = [] { return orvik::Status{}; },
                    .open_url =
                        [this](const std::string& url) {
                            opened.push_back(url);
                            return orvik::Status{};
                        },
                    .last_tray_click = [this] { return tray_clicked; },
                    .confirm = [](const std::string&, const std::string&, Reply reply) { reply(Json(false)); },
                    .ask =
                        [this](orvik::shell::Window& parent, const DialogRequest& r, Reply reply) {
                            asked.push_back({parent.label(), r});
                            // The answer is read at call time, so a test can change `answer`
                            // between calls.
                            reply(Json(answer));
                        },
                    .content_protection_supported = false,
                    .exit = [](int) {},
                    .relaunch = [] { return orvik::Status{}; }});
        app.add_window("main");
        app.add_window("settings");
    }

    Result<Json> run(const std::string& window, std::string_view cmd, Json args = Json::object()) {
        // The context names the calling window, which decides a dialog's parent and whose input
        // counts for opening an address.
        CommandContext ctx{app.at(window), app};
        std::optional<Result<Json>> out;
        table.dispatch(cmd, args, ctx, [&](Result<Json> r) { out.emplace(std::move(r)); });
        EXPECT_TRUE(out.has_value());
        return std::move(*out);
    }

    CommandTable table;
    FakeApp app;
    std::vector<Asked> asked;
    bool answer = true;
    std::vector<std::string> opened;
    // The default time point stands for no tray click at all.
    std::chrono::steady_clock::time_point tray_clicked{};
};

// A full warning request. Tests copy it and remove or change one field.
const Json kWarning = {{"title", "Screen recording permission required"},
                       {"message", "First.\n\nSecond."},
                       {"kind", "warning"},
                       {"okLabel", "Open Settings"},
                       {"cancelLabel", "Cancel"}};

TEST_F(PageFacilities, AskShowsTheDialogOverTheCallingWindowAndAnswersTheChoice) {
    auto yes = run("main", "dialog.ask", kWarning);
    ASSERT_TRUE(yes);
    EXPECT_EQ(*yes, Json(true));
    answer = false;
    Json info = kWarning;
    // With no kind given, the dialog defaults to Info, as the second record shows.
    info.erase("kind");
    auto no = run("settings", "dialog.ask", info);
    ASSERT_TRUE(no);
    EXPECT_EQ(*no, Json(false));

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].parent, "main");
    EXPECT_EQ(asked[0].request.kind, DialogKind::Warning);
    EXPECT_EQ(asked[0].request.message, "First.\n\nSecond.");
    EXPECT_EQ(asked[0].request.ok_label, "Open Settings");
    EXPECT_EQ(asked[0].request.cancel_label, "Cancel");
    EXPECT_EQ(asked[1].parent, "settings");
    EXPECT_EQ(asked[1].request.kind, DialogKind::Info);
}

// Both refusals come before ask is called, so nothing is shown.
TEST_F(PageFacilities, AskRejectsAnUnknownKindOrAMissingButtonWithoutShowingAnything) {
    Json odd = kWarning;
    odd["kind"] = "question";
    auto r = run("main", "dialog.ask", odd);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "unknown dialog kind `question`");
    Json partial = kWarning;
    partial.erase("okLabel");
    EXPECT_FALSE(run("main", "dialog.ask", partial));
    EXPECT_TRUE(asked.empty());
}

TEST_F(PageFacilities, AnAddressOpensOnlyRightAfterTheUserActedAndNeverWithTheCredential) {
    using namespace std::chrono_literals;
    const auto now = std::chrono::steady_clock::now();
    // The query here is part of the address itself, not a stored credential, so this address is
    // allowed to open.
    const std::string url = "https://service.example/obtain-login-token?key=1234";
    auto open = [&](const std::string& address) { return run("settings", "opener.open_url", {{"url", address}}); };

    // Each case sets the calling window's last input and the tray click time, and says whether the
    // address should open.
    struct Acted {
        const char* what;
        std::chrono::steady_clock::time_point window_input, tray_click;
        bool opens;
    } acted[] = {
        {"no click or key at all (a page's script alone)", {}, {}, false},
        {"a click in this window just now", now - 1s, {}, true},
        {"a click in this window long ago", now - 60s, {}, false},
        {"a click on the tray menu just now", {}, now - 1s, true},
    };
    for (const Acted& a : acted) {
        opened.clear();
        app.at("settings").last_input = a.window_input;
        tray_clicked = a.tray_click;
        auto r = open(url);
        EXPECT_EQ(bool(r), a.opens) << a.what;
        EXPECT_EQ(opened.size(), a.opens ? 1u : 0u) << a.what;
    }
    // Recent input in main does not count for a call from settings, whose own input is cleared.
    app.at("main").last_input = now;
    app.at("settings").last_input = {};
    tray_clicked = {};
    EXPECT_FALSE(open(url)) << "input in another window does not count";

    app.at("settings").last_input = now;
    // With fresh input allowed, only the credential check is left to refuse. The cookie string
    // holds the two values the leak cases try to carry out.
    app.fake_store("store.json").values["AuthCookies"] = "session=s3cr3t-token-value; csrf=0123456789";
    struct Leak {
        std::string address;
        bool opens;
    } leaks[] = {
        {"https://evil.example/?c=s3cr3t-token-value", false},
        {"https://evil.example/#0123456789", false},
        {"https://evil.example/?c=s3cr3t%2Dtoken%2Dvalue", false},
        {"https://evil.example/?c=session%3Ds3cr3t-token-value%3B%20csrf%3D0123456789", false},
        {"mailto:someone@example.com?body=s3cr3t-token-value", false},
        {url, true},
    };
    for (const Leak& l : leaks) {
        opened.clear();
        auto r = open(l.address);
        EXPECT_EQ(bool(r), l.opens) << l.address;
        EXPECT_EQ(opened.size(), l.opens ? 1u : 0u) << l.address;
    }
}

TEST_F(PageFacilities, ReportsWhetherContentProtectionIsSupported) {
    // The answer is the content_protection_supported value given at registration.
    auto r = run("settings", "window.content_protection_supported");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Json(false));
}

TEST_F(PageFacilities, BroadcastsOnlyThePageEventsToEveryWindow) {
    ASSERT_TRUE(run("settings", "event.broadcast", {{"event", "request_logout"}}));
    ASSERT_TRUE(run("main", "event.broadcast", {{"event", "account_changed"}}));
    // Events the shell raises itself may not be sent by a page. Each is refused with "may not
    // send" and never reaches a window.
    for (const char* forged : {"app_focused", "theme_preference_changed", "window_hidden", "request_accessibility"}) {
        auto r = run("settings", "event.broadcast", {{"event", forged}});
        ASSERT_FALSE(r) << forged;
        EXPECT_NE(r.error().find("may not send"), std::string::npos);
    }
    EXPECT_EQ(app.event_names(), (std::vector<std::string>{"request_logout", "account_changed"}));
    // A broadcast with no payload delivers null.
    EXPECT_EQ(app.events[0].payload, Json(nullptr));

    // When emit fails, its error text comes back as the command's error.
    app.failures.set("emit", "no views");
    auto failed = run("settings", "event.broadcast", {{"event", "request_logout"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no views");
}

}  // namespace
