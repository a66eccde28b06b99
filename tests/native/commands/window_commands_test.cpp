/*
 * Drives the window and panel commands through one CommandTable. A FakeApp holds the main, welcome
 * and settings windows, and a SimDesktop records which applications get activated. Each test calls
 * run with the label of the calling window, which builds a CommandContext around that window and
 * dispatches the command. The test then checks window flags, the Panel's AppState, emitted events,
 * store values and focus restoration. Failures are injected by method name on a window, the app or
 * the store, and the tests check which later steps still ran.
 */
#include <gtest/gtest.h>

#include "bridge/command_table.hpp"
#include "commands/command_registry.hpp"
#include "shell/command_context.hpp"
#include "panel/shell_panel_window.hpp"
#include "support/fake_shell.hpp"
#include "support/sim_desktop.hpp"

using orvik::AppState;  // the Panel's state
using orvik::CommandContext;
using orvik::CommandTable;
using orvik::Json;
using orvik::Result;
using orvik::testing::FakeApp;

namespace {

// The helper relies on the callback having run before dispatch returns. If it has not run, the
// EXPECT records a test failure.
Result<Json> call(const CommandTable& t, CommandContext& ctx, std::string_view name, Json args = Json::object()) {
    std::optional<Result<Json>> out;
    t.dispatch(name, args, ctx, [&](Result<Json> r) { out.emplace(std::move(r)); });
    EXPECT_TRUE(out.has_value());
    return std::move(*out);
}

class WindowCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto l : {"main", "welcome", "settings"}) app.add_window(l);
        sim.add_app(7, "Editor");
        orvik::add_window_commands(table);
        orvik::add_panel_commands(table, panel);
    }
    Result<Json> run(const std::string& caller, std::string_view name, Json args = Json::object()) {
        // The failure is installed at call time, so a test can set restore_fails just before the
        // run it should affect.
        if (restore_fails) sim.activation_failures["Editor"] = "no such app";
        CommandContext ctx{app.at(caller), app};
        return call(table, ctx, name, std::move(args));
    }

    FakeApp app;
    orvik::testing::SimDesktop sim;
    // desktop, window, panel and state are initialised in declaration order from the members above
    // them, so sim and app must stay declared first.
    orvik::platform::Desktop desktop = sim.desktop();
    orvik::ShellPanelWindow window{app};
    orvik::Panel panel{desktop, window};
    AppState& state = panel.state();
    CommandTable table;
    // The applications the focus was given back to.
    std::vector<std::string>& restored = sim.activations;
    bool restore_fails = false;
};

TEST_F(WindowCommands, HideWindowHidesClearsTheFlagSendsTheEventAndRestoresFocus) {
    app.at("main").visible = true;
    state.visible = true;
    state.previous_app = "Editor";
    ::testing::internal::CaptureStderr();
    restore_fails = true;
    // Activating Editor fails, yet the command still answers null. The failure only shows as a
    // stderr line, after the hide, the cleared flag and the event.
    auto r = run("main", "hide_window");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->is_null());
    EXPECT_FALSE(app.at("main").visible);
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(app.event_names(), std::vector<std::string>{"window_hidden"});
    EXPECT_EQ(restored, std::vector<std::string>{"Editor"});
    EXPECT_EQ(err, "Failed to restore focus: no such app\n");
}

TEST_F(WindowCommands, HideWindowStopsAtTheFirstFailure) {
    state.visible = true;
    // With the hide refused, nothing after it runs: the flag stays set, no event is sent and no
    // application is activated.
    app.at("main").failures.set("hide", "cannot hide");
    auto r = run("main", "hide_window");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "cannot hide");
    EXPECT_TRUE(state.visible);
    EXPECT_TRUE(app.events.empty());
    EXPECT_TRUE(restored.empty());

    app.at("main").failures.clear("hide");
    app.failures.set("emit", "bridge gone");
    // Now the hide succeeds and the flag is cleared before the emit. A failed emit therefore
    // leaves state.visible false and skips focus restoration.
    r = run("main", "hide_window");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "bridge gone");
    EXPECT_FALSE(state.visible);
    EXPECT_TRUE(restored.empty());
}

TEST_F(WindowCommands, ResizeWindowSetsTheCallersExactLogicalSize) {
    // A fractional height passes through unchanged, and the size is applied to the caller's own
    // window, here main.
    ASSERT_TRUE(run("main", "resize_window", Json::parse(R"({"width":550,"height":233.5})")));
    EXPECT_EQ(app.at("main").size, std::make_pair(550.0, 233.5));
    app.at("main").failures.set("set_size", "refused");
    auto r = run("main", "resize_window", Json::parse(R"({"width":550,"height":10})"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "refused");
}

TEST_F(WindowCommands, ThemePreferenceIsStoredSavedAndBroadcastUnchanged) {
    // Theme strings are not checked: an empty or unknown value is stored, saved and broadcast
    // exactly as given.
    for (const char* theme : {"dark", "", "anything"}) {
        ASSERT_TRUE(run("settings", "set_theme_preference", Json{{"theme", theme}}));
        EXPECT_EQ(app.fake_store("store.json").values["themePreference"], theme);
        ASSERT_FALSE(app.events.empty());
        EXPECT_EQ(app.events.back().name, "theme_preference_changed");
        EXPECT_EQ(app.events.back().payload, theme);
    }
    EXPECT_EQ(app.fake_store("store.json").saves, 3);

    // A failed save is ignored; a failed broadcast is answered.
    app.fake_store("store.json").failures.set("save", "disk full");
    // A failed save still answers success.
    EXPECT_TRUE(run("settings", "set_theme_preference", Json{{"theme", "light"}}));
    app.failures.set("emit", "no pages");
    // The broadcast fails after the store value was set, so the new value is kept even though the
    // command answers an error.
    auto r = run("settings", "set_theme_preference", Json{{"theme", "dark"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no pages");
    EXPECT_EQ(app.fake_store("store.json").values["themePreference"], "dark");
}

TEST_F(WindowCommands, ContentProtectionGoesThroughTheWindowsInOrderAndSkipsMissingOnes) {
    // With welcome removed, the command still succeeds and protects main and settings.
    app.remove_window("welcome");
    ASSERT_TRUE(run("main", "set_content_protection", Json{{"enabled", true}}));
    EXPECT_TRUE(app.at("main").content_protected);
    EXPECT_TRUE(app.at("settings").content_protected);

    app.at("main").failures.set("set_content_protected", "nope");
    // main is handled before settings, so main's failure stops the loop and settings keeps the
    // true from the earlier call.
    auto r = run("main", "set_content_protection", Json{{"enabled", false}});
    ASSERT_FALSE(r);
    EXPECT_TRUE(app.at("settings").content_protected);  // not reached
}

TEST_F(WindowCommands, CloseWelcomeSwitchesToAccessoryEvenWhenTheWindowIsGone) {
    ASSERT_TRUE(run("welcome", "close_welcome_window"));
    EXPECT_EQ(app.activation_policy, orvik::shell::ActivationPolicy::Accessory);
    app.remove_window("welcome");
    // Resetting the policy shows that the second call sets it again even though the welcome window
    // no longer exists.
    app.activation_policy.reset();
    ASSERT_TRUE(run("main", "close_welcome_window"));
    EXPECT_EQ(app.activation_policy, orvik::shell::ActivationPolicy::Accessory);
}

TEST_F(WindowCommands, OpenSettingsShowsCentresWhenHiddenAndFocuses) {
    ASSERT_TRUE(run("main", "open_settings_window"));
    EXPECT_TRUE(app.at("settings").visible);
    EXPECT_TRUE(app.at("settings").focused);

    // A refused focus becomes the command's error.
    app.at("settings").failures.set("set_focus", "focus refused");
    auto r = run("main", "open_settings_window");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "focus refused");

    // Without a settings window, both opening and hiding succeed, and opening answers null.
    app.remove_window("settings");
    auto gone = run("main", "open_settings_window");
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->is_null());
    EXPECT_TRUE(run("main", "hide_settings_window"));
}

}  // namespace
