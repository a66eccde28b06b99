/*
 * Tests the panel's auto-hide on focus loss through on_panel_window_event. The panel hides only
 * when it is shown, the welcome window is not on screen, and the frontmost app has a readable,
 * non-empty name. That name must also differ from both the app the panel was summoned from and
 * this app's own name. Hiding clears state.visible, hides the main window and emits one
 * "window_hidden" event with a null payload while both state locks are held. The recorded app is
 * kept and nothing is activated. The fixture's SimDesktop and FakeApp write to one journal, so the
 * calls made across both are recorded in order.
 */
#include "panel/panel_adapters.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/fake_shell.hpp"
#include "support/lock_probe.hpp"
#include "panel/shell_panel_window.hpp"
#include "support/sim_desktop.hpp"

namespace orvik {
namespace {

using shell::WindowEvent;

// The panel is shown, summoned from "Notes"; the welcome window exists but is hidden.
class AutoHide : public ::testing::Test {
protected:
    // The apps are registered with distinct pids so the frontmost-app queries can name them.
    void SetUp() override {
        sim.add_app(1, "OrvikAI");
        sim.add_app(42, "Notes");
        sim.add_app(50, "Mail");
        reset();
    }
    // Restores the baseline before each table row. With "Mail" frontmost, a focus loss would hide
    // the panel, so each row's setup must supply a reason to keep it.
    void reset() {
        main.visible = true;
        welcome.visible = false;
        state.visible = true;
        state.previous_app = "Notes";
        app.events.clear();
        sim.frontmost_name_override.reset();
        front("Mail");
    }
    void front(const std::string& name) {
        // The pid stays 99 even when the name is "OrvikAI", so the rows that keep the panel rely
        // on the name alone.
        sim.frontmost = platform::FrontmostApp{99, name, {}};
    }
    void lose_focus() { on_panel_window_event(panel, WindowEvent::FocusLost); }
    // Requires all three effects together and exactly one event.
    bool hid() const { return !state.visible && !main.visible && app.event_names() == std::vector<std::string>{"window_hidden"}; }
    bool untouched() const { return state.visible && main.visible && app.events.empty(); }

    // Shared by the simulated desktop and the fake app, so calls on both sides land in one ordered
    // list.
    testing::Journal journal;
    testing::SimDesktop sim{journal};
    testing::FakeApp app{journal};
    testing::FakeWindow& main = app.add_window("main");
    testing::FakeWindow& welcome = app.add_window("welcome");
    // Members are built in declaration order: desktop needs sim, window needs app, panel needs
    // both, and state refers into panel.
    platform::Desktop desktop = sim.desktop();
    ShellPanelWindow window{app};
    Panel panel{desktop, window};
    AppState& state = panel.state();
};

TEST_F(AutoHide, MovingToAThirdApplicationHidesOnce) {
    // The observer runs as each journal entry is written, so it sees the lock state at the moment
    // the event goes out.
    app.journal().observer = [&](const std::string& e) {
        if (e == "emit window_hidden") {
            EXPECT_TRUE(testing::is_locked(state.visible_lock));
            EXPECT_TRUE(testing::is_locked(state.previous_app_lock));
        }
    };
    lose_focus();
    EXPECT_TRUE(hid());
    EXPECT_EQ(app.events[0].payload, nullptr);
    EXPECT_EQ(state.previous_app, "Notes");
    EXPECT_TRUE(sim.activations.empty());
    lose_focus();
    EXPECT_EQ(app.events.size(), 1u) << "a second focus loss finds the flag cleared";
}

TEST_F(AutoHide, KeepsThePanelWhenNothingSaysTheUserMovedOn) {
    struct Case {
        const char* what;
        std::function<void()> setup;
    };
    // Both spellings of the app's own name count as its own app, and an unreadable frontmost name
    // is set apart from having no frontmost app at all.
    const Case cases[] = {
        {"back to the summoning app", [this] { front("Notes"); }},
        {"own app, no space", [this] { front("OrvikAI"); }},
        {"own app, with space", [this] { front("Orvik AI"); }},
        {"welcome window on screen", [this] { welcome.visible = true; }},
        {"no recorded app", [this] { state.previous_app.reset(); }},
        {"no frontmost app", [this] { sim.frontmost.reset(); }},
        {"frontmost name unreadable", [this] { sim.frontmost_name_override = std::optional<std::string>(); }},
        {"frontmost name empty", [this] { front(""); }},
    };
    for (const Case& c : cases) {
        reset();
        c.setup();
        lose_focus();
        EXPECT_TRUE(untouched()) << c.what;
    }
}

TEST_F(AutoHide, HiddenPanelIsLeftAlone) {
    state.visible = false;
    lose_focus();
    EXPECT_TRUE(app.events.empty());
    // Even with the panel hidden, the welcome window's visibility is queried, and nothing else is;
    // that query comes before the check of the visible flag.
    EXPECT_TRUE(journal.entries == std::vector<std::string>{"welcome.is_visible"});
}

TEST_F(AutoHide, OnlyFocusLossCounts) {
    // A close request is not ignored: it takes the hide path (PanelWindowClose below).
    for (WindowEvent e : {WindowEvent::FocusGained, WindowEvent::Moved, WindowEvent::Resized, WindowEvent::Other}) {
        on_panel_window_event(panel, e);
    }
    EXPECT_TRUE(untouched());
    // An empty journal shows that these events query nothing at all.
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(AutoHide, NameComparisonIsExact) {
    // "notes" in lower case is a different app from the recorded "Notes", so the panel hides.
    front("notes");
    lose_focus();
    EXPECT_TRUE(hid());
}

TEST_F(AutoHide, UnanswerableOrMissingWelcomeWindowDoesNotStopIt) {
    // A welcome window that cannot answer is treated as not on screen.
    welcome.failures.set("is_visible", "gone");
    lose_focus();
    EXPECT_TRUE(hid());

    reset();
    // With the welcome window removed, the hide still happens and emits once.
    app.remove_window("welcome");
    lose_focus();
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(app.events.size(), 1u);
}

// Failures to hide or emit leave no stderr line, and the visible flag is cleared anyway.
TEST_F(AutoHide, HideAndEventFailuresAreIgnoredSilently) {
    main.failures.set("hide", "cannot hide");
    app.failures.set("emit", "no listeners");
    ::testing::internal::CaptureStderr();
    lose_focus();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(state.visible);
}

}  // namespace
}  // namespace orvik
