/*
 * These tests drive the summon shortcut handler and the panel it controls against a simulated
 * desktop and a fake shell, which both write every call into one shared journal. Each test sets up
 * the front app, presses the shortcut through on_summon_shortcut and then checks the order of the
 * journal, the events emitted, the text on stderr and the fields of AppState. On the show path the
 * accessibility permission is checked, the front app is captured, and the panel is shown, placed
 * and focused before app_focused is emitted. On the hide path the panel is hidden, window_hidden
 * is emitted and the previously recorded app is activated. Journal observers check at which of
 * these steps visible_lock is held.
 */
#include "panel/panel_adapters.hpp"

#include <gtest/gtest.h>

#include "support/fake_shell.hpp"
#include "support/lock_probe.hpp"
#include "panel/shell_panel_window.hpp"
#include "support/sim_desktop.hpp"

namespace orvik {
namespace {

using Entries = std::vector<std::string>;
namespace ax = platform::ax;

// The default event for press(). Only a press of the summon shortcut acts, and a release of any
// chord is ignored.
const shell::ShortcutEvent kPress{shell::kSummonShortcut, shell::KeyState::Pressed};

// "Notes" (pid 42, window 99) is in front with a focused text field whose
// selection is at (300, 600); the panel is 550 x 200 on a 1920 x 1080 display.
class Summon : public ::testing::Test {
protected:
    // Pid 42 owns window 99, which covers (100, 100) to (900, 700), and the pointer at (500, 400)
    // lies inside it. The field's selection bounds give the anchor used by the placement checks.
    void SetUp() override {
        sim.add_app(42, "Notes");
        sim.add_window(42, {100, 100, 800, 600}, 99, "Notes");
        sim.bring_to_front(42);
        sim.pointer = platform::Point{500, 400};
        field = sim.element("field");
        field->with(ax::kRole, std::string(ax::kRoleTextField))
            .with(ax::kEditable, true)
            .with(ax::kSelectedText, std::string("hi"))
            .with(ax::kSelectionBounds, platform::Rect{300, 600, 100, 18});
        // Capture reaches the field through the app element's focused-element attribute, so
        // without this line the field is never looked at.
        sim.app_named("Notes")->element->with(ax::kFocusedUIElement, platform::ElementRef(field));
    }

    void press(shell::ShortcutEvent event = kPress) {
        // The journal is cleared first, so each press's entries are checked on their own and
        // nothing from SetUp or an earlier press is left in them.
        journal.clear();
        on_summon_shortcut(panel, event);
    }
    // Only the window and event steps of the journal.
    Entries shell_steps() const {
        Entries out;
        // rfind(prefix, 0) == 0 tests for a prefix. Entries such as the accessibility check and
        // capture keys are dropped, which leaves only the shell's own steps in order.
        for (const auto& e : journal.entries)
            if (e.rfind("main.", 0) == 0 || e.rfind("emit ", 0) == 0 || e.rfind("activate ", 0) == 0) out.push_back(e);
        return out;
    }

    // Members are built in declaration order and the later ones take the earlier ones by
    // reference. The journal must come before sim and app, app before main and window, and panel
    // before state.
    testing::Journal journal;
    testing::SimDesktop sim{journal};
    testing::FakeApp app{journal};
    testing::FakeWindow& main = app.add_window("main");
    testing::SimElementRef field;
    platform::Desktop desktop = sim.desktop();
    ShellPanelWindow window{app};
    Panel panel{desktop, window};
    AppState& state = panel.state();
};

// sim.calls counts queries to the desktop, so a value of 0 shows that no capture started for
// either release.
TEST_F(Summon, AReleaseChangesNothing) {
    press({shell::kSummonShortcut, shell::KeyState::Released});
    press({shell::Shortcut{shell::kControl | shell::kAlt, "K"}, shell::KeyState::Released});
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_EQ(sim.calls, 0);
    EXPECT_FALSE(state.visible);
}

TEST_F(Summon, ShowsPlacesFocusesThenSendsAppFocused) {
    // The observer runs as each entry is recorded. Show is expected to run outside visible_lock,
    // while app_focused is emitted under the lock with visible already true.
    app.journal().observer = [&](const std::string& e) {
        if (e == "main.show") {
            EXPECT_FALSE(testing::is_locked(state.visible_lock));
        }
        if (e == "emit app_focused") {
            EXPECT_TRUE(testing::is_locked(state.visible_lock));
            EXPECT_TRUE(state.visible);
        }
    };
    ::testing::internal::CaptureStderr();
    press();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // (300, 395) is the expected placement for the selection at (300, 600) and the 200-high panel
    // on a 1920 x 1080 display. A change to the placement rules changes this pair.
    EXPECT_EQ(shell_steps(), (Entries{"main.show", "main.monitor_at", "main.outer_size", "main.set_position(300, 395)",
                                      "main.set_focus", "emit app_focused"}));
    // The permission check comes before any capture or window step.
    EXPECT_EQ(journal.entries.front(), "accessibility_trusted") << "permission checked first, without a prompt";
    ASSERT_EQ(app.events.size(), 1u);
    // pid is sent as a number, but window_id is sent as a string.
    EXPECT_EQ(app.events[0].payload.dump(),
              R"({"pid":42,"window_id":"99","name":"Notes","selected_text":"hi","is_input_focused":true,"is_password_field":false})");
    EXPECT_TRUE(state.visible);
    // The hide path later activates the app recorded in previous_app to hand the focus back.
    EXPECT_EQ(state.previous_app, "Notes");
    ASSERT_TRUE(panel.last_capture());
    EXPECT_EQ(panel.last_capture()->window_id, "99");
}

TEST_F(Summon, CapturesBeforeThePanelIsShown) {
    // Not an input: the copy chord must reach Notes, not the panel.
    field->attributes.clear();
    sim.app_named("Notes")->selection = "copied";
    press();
    auto copy = std::find(journal.entries.begin(), journal.entries.end(), "keys ctrl+c");
    auto show = std::find(journal.entries.begin(), journal.entries.end(), "main.show");
    ASSERT_NE(copy, journal.entries.end());
    // Both iterators point into the same vector, so this checks that the copy chord was sent
    // before the panel took the focus.
    EXPECT_LT(copy, show);
    EXPECT_EQ(app.events.at(0).payload["selected_text"], "copied");
    EXPECT_EQ(app.events.at(0).payload["is_input_focused"], false);
}

TEST_F(Summon, WithoutAnAnchorThePanelIsCentredAndAppFocusedStillSent) {
    field->attributes.erase(std::string(ax::kSelectionBounds));
    field->attributes.erase(std::string(ax::kSelectedText));
    sim.pointer.reset();
    press();
    // With no selection bounds and no pointer there is no anchor, so the panel is centred instead
    // of placed. app_focused is still emitted, and selected_text is sent as null.
    EXPECT_EQ(shell_steps(), (Entries{"main.show", "main.center", "main.set_focus", "emit app_focused"}));
    EXPECT_EQ(app.events.at(0).payload["selected_text"], nullptr);
}

TEST_F(Summon, WithoutAWindowThePayloadSaysUnknown) {
    sim.windows.clear();
    press();
    // With no window to capture, the payload falls back to pid 0, an empty window_id and the name
    // "unknown", and previous_app records that name.
    EXPECT_EQ(app.events.at(0).payload.dump(),
              R"({"pid":0,"window_id":"","name":"unknown","selected_text":null,"is_input_focused":false,"is_password_field":false})");
    EXPECT_EQ(state.previous_app, "unknown");
}

TEST_F(Summon, RefusedPositionIsReportedAndThePanelCentred) {
    main.failures.set("set_position", "bad position");
    ::testing::internal::CaptureStderr();
    press();
    // A refused position is reported and the panel is centred, and the summon then carries on to
    // app_focused.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to set window position: bad position\n");
    EXPECT_TRUE(main.centred);
    EXPECT_EQ(app.event_names(), Entries{"app_focused"});
}

TEST_F(Summon, FailedShowEndsTheSummonAndTheNextPressTriesAgain) {
    main.failures.set("show", "cannot show");
    ::testing::internal::CaptureStderr();
    press();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to show window: cannot show\n");
    // A failed show stops the summon before positioning, focusing or any event, and visible stays
    // false.
    EXPECT_EQ(shell_steps(), Entries{"main.show"});
    EXPECT_TRUE(app.events.empty());
    EXPECT_FALSE(state.visible);
    // previous_app is set by the capture, which runs before show, so it is kept even though the
    // show failed.
    EXPECT_EQ(state.previous_app, "Notes");

    main.failures.clear("show");
    // Because visible is still false, the next press takes the show path again rather than the
    // hide path.
    press();
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(app.event_names(), Entries{"app_focused"});
}

TEST_F(Summon, LaterStepFailuresAreReportedAndTheFlagStillTurnsTrue) {
    field->attributes.erase(std::string(ax::kSelectionBounds));
    sim.pointer.reset();
    main.failures.set("center", "no centre");
    main.failures.set("set_focus", "no focus");
    app.failures.set("emit", "no listeners");
    ::testing::internal::CaptureStderr();
    press();
    // Failures after a successful show are each reported in step order: centre, then focus, then
    // emit. None of them stops the summon, and visible still turns true.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to center window: no centre\nFailed to focus window: no focus\n"
              "Failed to emit app_focused event: no listeners\n");
    EXPECT_TRUE(state.visible);
}

TEST_F(Summon, PressWhileShownHidesAndGivesTheFocusBack) {
    press();
    // Pid 1 is the panel's own process, so the second press finds the panel in front and hides it.
    sim.bring_to_front(1);  // the panel's own process is in front now
    app.events.clear();
    app.journal().observer = [&](const std::string& e) {
        // window_hidden is emitted under visible_lock, but the app is reactivated only after the
        // lock has been released.
        if (e == "emit window_hidden") {
            EXPECT_TRUE(testing::is_locked(state.visible_lock));
        }
        if (e == "activate Notes") {
            EXPECT_FALSE(testing::is_locked(state.visible_lock));
        }
    };
    ::testing::internal::CaptureStderr();
    press();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shell_steps(), (Entries{"main.hide", "emit window_hidden", "activate Notes"}));
    // window_hidden carries a null payload.
    EXPECT_EQ(app.events.at(0).payload, nullptr);
    EXPECT_FALSE(state.visible);
    EXPECT_FALSE(main.visible);
}

TEST_F(Summon, EachSummonMayInsertOnceWhileItShows) {
    // The helper captures stderr and returns whatever status insert reports. If the callback never
    // runs, it returns an error instead.
    auto insert = [&](std::string text) {
        std::optional<Status> out;
        ::testing::internal::CaptureStderr();
        panel.insert(std::move(text), [&](Status s) { out = std::move(s); });
        ::testing::internal::GetCapturedStderr();
        return out.value_or(Status(error("no answer")));
    };
    press();
    sim.bring_to_front(1);
    // Pid 1 in front stands for the panel holding the focus when the user inserts.
    EXPECT_TRUE(insert("first"));
    EXPECT_FALSE(insert("again")) << "one insertion per summon";

    // The front app is brought back before each summon so that the capture finds the front app and
    // not the panel.
    sim.bring_to_front(42);
    press();
    sim.bring_to_front(1);
    press();  // hidden by the shortcut
    // Hiding with the shortcut uses up the summon, so no insert is allowed until the panel is
    // summoned again.
    EXPECT_FALSE(insert("after the hide"));

    sim.bring_to_front(42);
    press();
    sim.bring_to_front(1);
    EXPECT_TRUE(insert("the next summon's")) << "a new summon may insert again";
    // Only the first insert and the insert after the new summon reached a paste, which makes two
    // pastes.
    ASSERT_EQ(sim.pastes.size(), 2u);
    EXPECT_EQ(sim.pastes[1].text, "the next summon's");
}

TEST_F(Summon, HidePathFailures) {
    // The panel is forced into the shown state with a previous app that the simulated desktop does
    // not know, so the activation fails.
    state.visible = true;
    state.previous_app = "Gone";
    main.failures.set("hide", "cannot hide");
    app.failures.set("emit", "no listeners");
    ::testing::internal::CaptureStderr();
    press();
    // The expected stderr holds exactly these two lines, for the emit and for the focus restore.
    // visible still turns false.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to emit window_hidden event on shortcut hide: no listeners\n"
              "Failed to restore focus on shortcut hide: Failed to activate app Gone: application isn't running\n");
    EXPECT_FALSE(state.visible);
}

TEST_F(Summon, WithNothingRecordedTheHideActivatesNothing) {
    // No previous app was recorded, so the hide path ends after the event and activates nothing.
    state.visible = true;
    press();
    EXPECT_EQ(shell_steps(), (Entries{"main.hide", "emit window_hidden"}));
    EXPECT_TRUE(sim.activations.empty());
}

TEST_F(Summon, WithoutAccessibilityCentresAsksForThePermissionAndCapturesNothing) {
    sim.accessibility_granted = false;
    state.previous_app = "Mail";
    app.journal().observer = [&](const std::string& e) {
        // Without the permission, every window step and the request_accessibility event run under
        // visible_lock with visible still false. visible turns true only at the end.
        if (e.rfind("main.", 0) == 0 || e == "emit request_accessibility") {
            EXPECT_TRUE(testing::is_locked(state.visible_lock)) << e;
            EXPECT_FALSE(state.visible) << e;
        }
    };
    press();
    // No capture runs, so the journal holds only the permission check and these shell steps.
    EXPECT_EQ(journal.entries,
              (Entries{"accessibility_trusted", "main.show", "main.center", "main.set_focus", "emit request_accessibility"}));
    EXPECT_EQ(app.events.at(0).payload, nullptr);
    EXPECT_TRUE(state.visible);
    // previous_app is not overwritten when nothing is captured, which keeps the app recorded by an
    // earlier summon.
    EXPECT_EQ(state.previous_app, "Mail");
    // The permission check does not raise the system's own prompt. The panel asks through
    // request_accessibility instead.
    EXPECT_EQ(sim.system_prompts, 0);

    app.journal().observer = nullptr;
    // The recorded app has to exist on the desktop for its activation to succeed.
    sim.add_app(50, "Mail");
    press();
    EXPECT_EQ(sim.activations, Entries{"Mail"}) << "the hide gives the focus to the app recorded before";
}

TEST_F(Summon, WithoutAccessibilityEveryFailureIsReportedAndTheSummonGoesOn) {
    sim.accessibility_granted = false;
    for (const char* op : {"show", "center", "set_focus"}) main.failures.set(op, std::string(op) + " failed");
    app.failures.set("emit", "no listeners");
    ::testing::internal::CaptureStderr();
    press();
    // On this path even a failed show is reported and the summon continues, unlike the granted
    // path, and visible still turns true.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to show window: show failed\nFailed to center window: center failed\n"
              "Failed to focus window: set_focus failed\nFailed to emit request_accessibility event: no listeners\n");
    EXPECT_TRUE(state.visible);
}

TEST_F(Summon, PanelHiddenElsewhereIsShownByTheNextPress) {
    press();
    // The flag is cleared from outside the shortcut, so the next press treats the panel as hidden
    // and shows it.
    state.visible = false;  // hide_window or the auto-hide cleared it
    main.visible = false;
    app.events.clear();
    press();
    EXPECT_TRUE(main.visible);
    EXPECT_EQ(app.event_names(), Entries{"app_focused"});
}

TEST_F(Summon, WindowManagerCloseIsRefusedAndTakesTheHidePathSoTheNextPressShowsAgain) {
    press();
    app.events.clear();
    journal.clear();
    // A close requested by the window manager is refused. The panel runs the same hide path as the
    // shortcut, so the window stays open but hidden.
    EXPECT_EQ(on_panel_window_event(panel, shell::WindowEvent::CloseRequested), shell::CloseDecision::Prevent);
    EXPECT_EQ(shell_steps(), (Entries{"main.hide", "emit window_hidden", "activate Notes"}));
    EXPECT_FALSE(main.closed);
    EXPECT_FALSE(state.visible);

    app.events.clear();
    press();
    EXPECT_TRUE(main.visible);
    EXPECT_EQ(app.event_names(), Entries{"app_focused"});
}

TEST_F(Summon, APresetShortcutCapturesShowsAtTheSelectionThenRunsThePreset) {
    journal.clear();
    ::testing::internal::CaptureStderr();
    // false selects the "insert" mode. The preset first captures, shows and places the panel like
    // a summon, then emits run_preset.
    panel.run_preset("7", false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shell_steps(), (Entries{"main.show", "main.monitor_at", "main.outer_size", "main.set_position(300, 395)",
                                      "main.set_focus", "emit app_focused", "emit run_preset"}));
    EXPECT_EQ(app.events.back().payload, (Json{{"id", "7"}, {"mode", "insert"}}));
    EXPECT_EQ(app.events.front().payload["selected_text"], "hi");

    // Pressed again over the panel: no new capture, the preset runs on what it shows.
    journal.clear();
    // sim.calls is unchanged after a preset run while the panel shows, which means no new capture
    // ran. true selects the "quick-question" mode.
    const long calls = sim.calls;
    panel.run_preset("8", true);
    EXPECT_EQ(shell_steps(), (Entries{"emit run_preset"}));
    EXPECT_EQ(sim.calls, calls);
    EXPECT_EQ(app.events.back().payload, (Json{{"id", "8"}, {"mode", "quick-question"}}));
}

}  // namespace
}  // namespace orvik
