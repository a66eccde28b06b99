/*
 * Runs run_startup_hook against FakeApplication, a wrapper over FakeApp that journals and keeps
 * the window event handlers and global shortcuts the hook registers. Startup builds the three
 * windows as the shell creates them, with welcome already visible. Its run passes handlers in
 * which only the settings one comes from make_settings_window_handler. The tests check the exact
 * journal of a first start, and how stored flags choose onboarding, activation policy and capture
 * hiding. They also check that each failing step ends the start with its error, how settings
 * reacts to close and focus events, and which summon shortcut is registered and kept.
 */
#include <gtest/gtest.h>

#include <set>

#include "main/startup_hook.hpp"
#include "shell/shortcut_text.hpp"
#include "support/fake_shell.hpp"

using orvik::Json;
using orvik::Status;
using orvik::shell::CloseDecision;
using orvik::shell::WindowEvent;
using orvik::testing::FakeApp;

namespace {

// The fake shell plus what the startup hook attaches and registers.
class FakeApplication final : public orvik::shell::Application {
public:
    explicit FakeApplication(FakeApp& inner) : inner_(inner) {}
    orvik::shell::Window* window(std::string_view l) override { return inner_.window(l); }
    Status emit(std::string_view e, const Json& p) override { return inner_.emit(e, p); }
    orvik::Result<std::shared_ptr<orvik::shell::Store>> store(std::string_view f) override { return inner_.store(f); }
    Status set_activation_policy(orvik::shell::ActivationPolicy p) override { return inner_.set_activation_policy(p); }
    Status set_window_event_handler(std::string_view label, orvik::shell::WindowEventHandler h) override {
        inner_.journal().add("attach " + std::string(label));
        // Handlers are stored by label so tests can call the settings handler directly.
        handlers[std::string(label)] = std::move(h);
        return {};
    }
    Status register_global_shortcut(const orvik::shell::Shortcut& s, orvik::shell::ShortcutHandler) override {
        inner_.journal().add("register shortcut");
        const std::string text = orvik::shell::shortcut_text(s);
        // shortcut_refusal refuses every registration, while taken_by_others refuses only the
        // chords it names.
        if (shortcut_refusal) return orvik::Error{*shortcut_refusal};
        if (taken_by_others.contains(text)) return orvik::Error{text + " is taken"};
        registered.push_back(text);
        return {};
    }
    std::map<std::string, orvik::shell::WindowEventHandler> handlers;
    std::optional<std::string> shortcut_refusal;
    std::set<std::string> taken_by_others;
    std::vector<std::string> registered;

private:
    FakeApp& inner_;
};

// The three windows as the shell creates them.
struct Startup {
    Startup() {
        for (auto l : {"main", "welcome", "settings"}) app.add_window(l);
        app.at("welcome").visible = true;  // shown when created
    }
    Status run() {
        orvik::StartupHandlers h{[](WindowEvent) { return CloseDecision::Allow; },
                                 orvik::make_settings_window_handler(shell), [](const auto&) {}};
        return orvik::run_startup_hook(shell, h);
    }
    Json& store() { return app.fake_store("store.json").values; }

    FakeApp app;
    FakeApplication shell{app};
};

class StartupHook : public ::testing::Test, public Startup {};

TEST_F(StartupHook, FirstStartShowsOnlyTheWelcomeWindowInOrder) {
    ASSERT_TRUE(run());
    // Main and settings are hidden first. The stored flags are read before the policy and welcome
    // are set, and the handlers are attached before the summon chord is read and registered.
    const std::vector<std::string> expected = {
        "main.hide",
        "settings.hide",
        "settings.set_visible_on_all_workspaces(false)",
        "store store.json",
        "store.get welcomeCompleted",
        "store.get screenShareInvisible",
        "set_activation_policy(regular)",
        "welcome.show",
        "welcome.center",
        "welcome.set_focus",
        "attach main",
        "attach settings",
        "store shortcuts.json",
        "store.get summon",
        "register shortcut",
    };
    EXPECT_EQ(app.journal().entries, expected);
    EXPECT_FALSE(app.at("main").visible);
    EXPECT_FALSE(app.at("settings").visible);
    EXPECT_TRUE(app.at("welcome").visible);
    EXPECT_FALSE(app.at("welcome").content_protected);
}

TEST_F(StartupHook, OnlyTheBooleanTrueCompletesOnboardingOrHidesFromCapture) {
    struct Case {
        Json value;
        bool completed;
    } cases[] = {{true, true}, {"true", false}, {1, false}, {false, false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        FakeApp a;
        for (auto l : {"main", "welcome", "settings"}) a.add_window(l);
        a.at("welcome").visible = true;
        FakeApplication s(a);
        a.fake_store("store.json").values["welcomeCompleted"] = c.value;
        a.fake_store("store.json").values["screenShareInvisible"] = c.value;
        // Empty handlers are accepted, because the hook only attaches them.
        orvik::StartupHandlers h{{}, {}, {}};
        ASSERT_TRUE(orvik::run_startup_hook(s, h));
        EXPECT_EQ(a.at("welcome").visible, !c.completed);
        EXPECT_EQ(a.activation_policy, c.completed ? orvik::shell::ActivationPolicy::Accessory
                                                   : orvik::shell::ActivationPolicy::Regular);
        // With screenShareInvisible holding the same value, content protection follows completed
        // on all three windows.
        for (auto l : {"main", "welcome", "settings"}) EXPECT_EQ(a.at(l).content_protected, c.completed) << l;
    }
}

TEST_F(StartupHook, EachFailingStepEndsTheStartWithItsError) {
    struct Case {
        std::function<void(Startup&)> arrange;
        std::string error;
    } cases[] = {
        {[](Startup& t) { t.app.remove_window("settings"); }, "window `settings` not found"},
        {[](Startup& t) { t.app.at("main").failures.set("hide", "X gone"); }, "X gone"},
        {[](Startup& t) { t.app.failures.set("store", "cannot open store"); }, "cannot open store"},
        {[](Startup& t) { t.app.fake_store("store.json").failures.set("get", "read failed"); }, "read failed"},
        {[](Startup& t) { t.app.at("welcome").failures.set("show", "no show"); }, "no show"},
        {[](Startup& t) { t.shell.shortcut_refusal = "Ctrl+J is taken"; }, "Ctrl+J is taken"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.error);
        Startup t;
        c.arrange(t);
        Status s = t.run();
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), c.error);
    }
}

TEST_F(StartupHook, SettingsWindowCloseHidesAndFocusLossHidesOnlyWhileThePanelIsHidden) {
    ASSERT_TRUE(run());
    auto& handler = shell.handlers.at("settings");
    app.at("settings").visible = true;
    // Closing is prevented and the window is only hidden, so it can be shown again later.
    EXPECT_EQ(handler(WindowEvent::CloseRequested), CloseDecision::Prevent);
    EXPECT_FALSE(app.at("settings").visible);
    EXPECT_FALSE(app.at("settings").closed);

    app.at("settings").visible = true;
    app.at("main").visible = true;
    handler(WindowEvent::FocusLost);
    EXPECT_TRUE(app.at("settings").visible);
    // When main's visibility cannot be read, a focus loss leaves settings shown.
    app.at("main").failures.set("is_visible", "unknown");
    handler(WindowEvent::FocusLost);
    EXPECT_TRUE(app.at("settings").visible);
    app.at("main").failures.clear("is_visible");
    app.at("main").visible = false;
    handler(WindowEvent::FocusLost);
    EXPECT_FALSE(app.at("settings").visible);
}

TEST_F(StartupHook, SettingsStaysWhenTheFocusLeavesItBecauseThePanelWasJustClosed) {
    ASSERT_TRUE(run());
    auto& handler = shell.handlers.at("settings");
    app.at("settings").visible = true;
    app.at("main").visible = false;
    // The click on the panel's close button: the panel hid and gave the focus away.
    app.at("main").last_input = std::chrono::steady_clock::now();
    handler(WindowEvent::FocusLost);
    EXPECT_TRUE(app.at("settings").visible);
    app.at("main").last_input = std::chrono::steady_clock::now() - std::chrono::seconds(5);
    handler(WindowEvent::FocusLost);
    EXPECT_FALSE(app.at("settings").visible);
}

TEST_F(StartupHook, SettingsFloatsAboveThePanelOnlyWhileItHasTheFocus) {
    ASSERT_TRUE(run());
    auto& handler = shell.handlers.at("settings");
    app.at("settings").visible = true;
    app.at("main").visible = true;
    // on_top follows the focus, and losing focus while the panel is visible leaves settings shown.
    handler(WindowEvent::FocusGained);
    EXPECT_TRUE(app.at("settings").on_top);
    handler(WindowEvent::FocusLost);
    EXPECT_FALSE(app.at("settings").on_top);
    EXPECT_TRUE(app.at("settings").visible);
}

}  // namespace

// A stored chord that is free is registered and kept, and with none stored nothing is saved. A
// chord that is taken, not accepted (Shift+K) or not a string is replaced by Ctrl+J, which is
// registered and saved over it.
TEST_F(StartupHook, TheUsersShortcutIsTakenAndCtrlJStandsInWhenItCannotBe) {
    const struct {
        Json stored;
        std::set<std::string> taken;
        std::vector<std::string> registered;
        Json kept;
    } cases[] = {
        {nullptr, {}, {"Ctrl+J"}, nullptr},
        {"Ctrl+Alt+K", {}, {"Ctrl+Alt+K"}, "Ctrl+Alt+K"},
        {"Ctrl+Alt+K", {"Ctrl+Alt+K"}, {"Ctrl+J"}, "Ctrl+J"},
        {"Shift+K", {}, {"Ctrl+J"}, "Ctrl+J"},
        {42, {}, {"Ctrl+J"}, "Ctrl+J"},
    };
    for (const auto& c : cases) {
        Startup t;
        if (!c.stored.is_null()) t.app.fake_store("shortcuts.json").values["summon"] = c.stored;
        t.shell.taken_by_others = c.taken;
        ASSERT_TRUE(t.run()) << c.stored;
        EXPECT_EQ(t.shell.registered, c.registered) << c.stored;
        const Json& values = t.app.fake_store("shortcuts.json").values;
        EXPECT_EQ(values.contains("summon") ? values["summon"] : Json(nullptr), c.kept) << c.stored;
    }
}
