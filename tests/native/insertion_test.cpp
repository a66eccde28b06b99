/*
 * Tests Panel::insert. It hides the panel window, puts the text on the clipboard and activates the
 * application recorded in AppState.previous_app. It then sends a paste and puts back the clipboard
 * it had read. SimDesktop and FakeApp write each step, every sleep included, into one Journal, so
 * the tests can compare the exact order. The fixture starts with OrvikAI in front, Notes recorded
 * and a user clipboard, then injects failures step by step. Each test checks what is left: the
 * panel shown or hidden, the answer or the original clipboard, and which errors also reach stderr.
 * The last test covers restore_focus on its own.
 */
#include "panel/panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/activation.hpp"
#include "panel/shell_panel_window.hpp"
#include "support/fake_shell.hpp"
#include "support/sim_desktop.hpp"

namespace orvik {
namespace {

using Entries = std::vector<std::string>;

// The panel is shown over "OrvikAI"; it was summoned from "Notes".
class InsertText : public ::testing::Test {
protected:
    void SetUp() override {
        sim.add_app(1, "OrvikAI");
        sim.add_app(42, "Notes");
        sim.bring_to_front(1);
        sim.clipboard = "user clip";
        main.visible = true;
        state.visible = true;
        state.previous_app = "Notes";
    }

    Status insert(std::string_view text) {
        // Clearing the journal here means entries hold only this insertion, not what setup or
        // earlier calls wrote.
        journal.clear();
        return panel.insert(text);
    }

    testing::Journal journal;
    // sim and app both write to journal, so journal must be declared first, because members are
    // initialised in declaration order.
    testing::SimDesktop sim{journal};
    testing::FakeApp app{journal};
    testing::FakeWindow& main = app.add_window("main");
    platform::Desktop desktop = sim.desktop();
    ShellPanelWindow window{app};
    Panel panel{desktop, window};
    AppState& state = panel.state();
};

TEST_F(InsertText, HidesPastesIntoThePreviousAppAndRestoresTheClipboard) {
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(insert("answer"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The clipboard is read only after the hide and a 50 sleep. The answer is written, then the
    // sleeps of 100, 200 and 100 separate activation, the paste and the restore write.
    EXPECT_EQ(journal.entries, (Entries{"main.hide", "emit window_hidden", "sleep 50", "clipboard.read",
                                        "clipboard.write answer", "sleep 100", "activate Notes", "sleep 200", "paste",
                                        "sleep 100", "clipboard.write user clip"}));
    ASSERT_EQ(sim.pastes.size(), 1u);
    EXPECT_EQ(sim.pastes[0].app, "Notes");
    EXPECT_EQ(sim.pastes[0].text, "answer");
    EXPECT_EQ(sim.clipboard, "user clip");
    EXPECT_FALSE(state.visible);
    EXPECT_FALSE(main.visible);
    // The recorded application stays recorded after an insertion.
    EXPECT_EQ(state.previous_app, "Notes");
    // window_hidden is emitted with a null payload.
    EXPECT_EQ(app.events.at(0).payload, nullptr);
}

TEST_F(InsertText, WithoutARecordedAppNothingIsTouchedAndTheAnswerStaysInThePanel) {
    // The paste would land in the panel itself.
    for (std::optional<std::string> previous : {std::optional<std::string>(), std::optional<std::string>("unknown"),
                                                std::optional<std::string>("")}) {
        // An absent, unknown or empty name is refused before the hide. Nothing is journalled, and
        // the panel keeps the answer.
        state.previous_app = previous;
        ::testing::internal::CaptureStderr();
        Status s = insert("x");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Text insertion failed: There is no application to insert the text into\n");
        EXPECT_EQ(s.error(), "There is no application to insert the text into");
        EXPECT_TRUE(journal.entries.empty());
        EXPECT_TRUE(main.visible);
        EXPECT_TRUE(state.visible);
        EXPECT_TRUE(sim.pastes.empty());
    }
}

TEST_F(InsertText, ApplicationThatCannotBeActivatedGetsNoPasteAndTheClipboardBack) {
    // The activation error is both returned and logged behind a prefix. The clipboard written
    // before activation is put back.
    sim.activation_failures["Notes"] = "Failed to activate app Notes: it has quit";
    ::testing::internal::CaptureStderr();
    Status s = insert("x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Text insertion failed: Failed to activate app Notes: it has quit\n");
    EXPECT_EQ(s.error(), "Failed to activate app Notes: it has quit");
    EXPECT_TRUE(sim.pastes.empty());
    EXPECT_EQ(sim.clipboard, "user clip");
}

TEST_F(InsertText, PasteGoesOnlyToTheRecordedWindow) {
    // Activation brings Notes' top window forward, not the one it was summoned from.
    sim.add_window(42, {0, 0, 10, 10}, 99, "Notes");
    sim.add_window(42, {0, 0, 10, 10}, 98, "Notes");
    state.last_capture = platform::CaptureResult{};
    // With the capture naming window 98, insert waits for that window to take the focus. The
    // journal shows 20 sleeps of 25 before it gives up, and the clipboard is restored.
    state.last_capture->window_id = "98";
    ::testing::internal::CaptureStderr();
    Status s = insert("x");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "The window of Notes did not take the focus back; nothing was pasted");
    EXPECT_EQ(err, "Text insertion failed: " + s.error() + "\n");
    EXPECT_TRUE(sim.pastes.empty());
    EXPECT_EQ(sim.clipboard, "user clip");
    EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "sleep 25"), 20) << "waited, then gave up";

    // Naming 99, the window the activation brought forward, lets the paste go through.
    state.last_capture->window_id = "99";
    ASSERT_TRUE(insert("y"));
    ASSERT_EQ(sim.pastes.size(), 1u);
    EXPECT_EQ(sim.pastes[0].app, "Notes");
    EXPECT_EQ(sim.clipboard, "user clip");
}

TEST_F(InsertText, EmptyAndNonAsciiTextsReachTheClipboardUnchanged) {
    // An empty string, and one with multi-byte UTF-8, CR, LF and tab, are both pasted byte for
    // byte.
    for (std::string text : {std::string(), std::string("Grüße, 世界 🙂\r\n\t")}) {
        sim.pastes.clear();
        ASSERT_TRUE(insert(text));
        ASSERT_EQ(sim.pastes.size(), 1u);
        EXPECT_EQ(sim.pastes[0].text, text);
        EXPECT_EQ(sim.clipboard, "user clip");
    }
}

TEST_F(InsertText, NameWithADoubleQuoteActivatesThatExactName) {
    sim.add_app(77, "Say \"Hi\" \\ Pro");
    state.previous_app = "Say \"Hi\" \\ Pro";
    ASSERT_TRUE(insert("x"));
    EXPECT_EQ(sim.activations, Entries{"Say \"Hi\" \\ Pro"});
    EXPECT_EQ(sim.pastes.at(0).app, "Say \"Hi\" \\ Pro");
    // No external process is run, so the quotes and backslash never pass through a script.
    EXPECT_TRUE(sim.processes_run.empty());
}

TEST_F(InsertText, PasteFailuresAreReportedAndLeaveTheTextOnTheClipboard) {
    for (const char* inner :
         {"Failed to create event source", "Failed to create key down event", "Failed to create key up event"}) {
        // Each paste failure leaves the answer on the clipboard. The journal ends at paste, so no
        // restore write follows.
        sim.paste_failure = inner;
        ::testing::internal::CaptureStderr();
        Status s = insert("answer");
        std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), std::string("Native paste failed: ") + inner);
        EXPECT_EQ(err, std::string("Text insertion failed: Native paste failed: ") + inner + "\n");
        EXPECT_EQ(sim.clipboard, "answer");
        EXPECT_EQ(journal.entries.back(), "paste");
        // This resets the clipboard for the next case, because it now holds the answer.
        sim.clipboard = "user clip";
    }
}

TEST_F(InsertText, ClipboardWriteFailureEndsBeforeActivating) {
    // The write error is returned bare, and only the stderr line adds the prefix.
    sim.clipboard_write_failure = "No such file or directory";
    ::testing::internal::CaptureStderr();
    Status s = insert("answer");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Text insertion failed: No such file or directory\n");
    EXPECT_EQ(s.error(), "No such file or directory");
    EXPECT_TRUE(sim.activations.empty());
    EXPECT_TRUE(sim.pastes.empty());
}

TEST_F(InsertText, UnreadableClipboardStillInsertsAndLeavesTheText) {
    // The read fails, yet insertion goes on. With nothing to put back, the answer stays on the
    // clipboard.
    sim.clipboard_read_failures = {{1, "No such file or directory"}};
    ASSERT_TRUE(insert("answer"));
    EXPECT_EQ(sim.pastes.size(), 1u);
    EXPECT_EQ(sim.clipboard, "answer");
}

TEST_F(InsertText, WindowAndEventFailuresAnswerTheirTextWithoutAStderrLine) {
    // Window and event errors are returned but, unlike the other failures, are not written to
    // stderr.
    main.failures.set("hide", "cannot hide");
    ::testing::internal::CaptureStderr();
    Status s = insert("x");
    EXPECT_EQ(s.error(), "cannot hide");
    EXPECT_TRUE(state.visible) << "nothing after the hide ran";
    EXPECT_EQ(journal.entries, Entries{"main.hide"});

    main.failures.clear("hide");
    app.failures.set("emit", "no listeners");
    s = insert("x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s.error(), "no listeners");
    // The hide had already run, so state.visible is false when the emit fails.
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(journal.entries, (Entries{"main.hide", "emit window_hidden"}));
}

// For no name, an empty name or unknown, restore_focus succeeds without activating anything. Any
// other name is activated, and its activation error is returned.
TEST(RestoreFocus, ActivatesOnlyARecordedName) {
    testing::SimDesktop sim;
    sim.add_app(42, "Notes");
    platform::Desktop d = sim.desktop();
    EXPECT_TRUE(platform::restore_focus(d, std::nullopt));
    EXPECT_TRUE(platform::restore_focus(d, ""));
    EXPECT_TRUE(platform::restore_focus(d, "unknown"));
    EXPECT_TRUE(sim.activations.empty());
    EXPECT_TRUE(platform::restore_focus(d, "Notes"));
    Status s = platform::restore_focus(d, "Gone");
    EXPECT_EQ(s.error(), "Failed to activate app Gone: application isn't running");
    EXPECT_EQ(sim.activations, (Entries{"Notes", "Gone"}));
}

}  // namespace
}  // namespace orvik
