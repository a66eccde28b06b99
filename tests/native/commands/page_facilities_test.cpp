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

struct Asked {
    std::string parent;
    DialogRequest request;
};

class PageFacilities : public ::testing::Test {
protected:
    void SetUp() override {
        orvik::add_window_commands(table);
        orvik::add_app_facilities(table, {.ask = [this](orvik::shell::Window& parent, const DialogRequest& r,
                                                        Reply reply) {
                                              asked.push_back({parent.label(), r});
                                              reply(Json(answer));
                                          },
                                          .content_protection_supported = false});
        app.add_window("main");
        app.add_window("settings");
    }

    Result<Json> run(const std::string& window, std::string_view cmd, Json args = Json::object()) {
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
};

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

TEST_F(PageFacilities, ReportsWhetherContentProtectionIsSupported) {
    auto r = run("settings", "window.content_protection_supported");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Json(false));
}

TEST_F(PageFacilities, BroadcastsOnlyThePageEventsToEveryWindow) {
    ASSERT_TRUE(run("settings", "event.broadcast", {{"event", "request_logout"}}));
    for (const char* forged : {"app_focused", "theme_preference_changed", "window_hidden", "request_accessibility"}) {
        auto r = run("settings", "event.broadcast", {{"event", forged}});
        ASSERT_FALSE(r) << forged;
        EXPECT_NE(r.error().find("may not send"), std::string::npos);
    }
    EXPECT_EQ(app.event_names(), std::vector<std::string>{"request_logout"});
    EXPECT_EQ(app.events[0].payload, Json(nullptr));

    app.failures.set("emit", "no views");
    auto failed = run("settings", "event.broadcast", {{"event", "request_logout"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no views");
}

}  // namespace
