/*
 * Tests Panel::insert, which takes an answer back to the app the panel was summoned from. It hides
 * the panel and emits "window_hidden", saves the user's clipboard and writes the answer to the
 * selection the target pastes from. It then reactivates the captured window, checks twice that it
 * kept the focus, sends the app's paste chord, and restores the clipboard once the target stops
 * asking. Some cases are refused before anything is touched: no recorded app, a password field,
 * several lines into a terminal, a second insertion while one runs, or no shown, unused summon.
 * Failures answer the callback with a Status and write one "Text insertion failed" line to stderr.
 */
#include "panel/panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/activation.hpp"
#include "support/panel_summoned.hpp"

namespace orvik {
namespace {

using Entries = std::vector<std::string>;

// Summoned from Notes; Finder owns the user's clipboard.
class InsertText : public testing::PanelSummoned {
protected:
    // Finder, pid 7, owns the clipboard; the focus tests bring pid 7 to the front to take the
    // focus away from Notes.
    void SetUp() override {
        summoned_from("Notes");
        sim.clipboard_owner = platform::SelectionOwner{7, "Finder"};
    }

    // Each call stands for the one insertion of its own summon, which the panel shows.
    Status insert(std::string_view text) {
        // Each insertion uses up its summon, so the shown flag and the insert permission are set
        // again here. The journal is cleared so that its entries cover this call only.
        state.visible = true;
        state.insert_allowed = true;
        journal.clear();
        std::optional<Status> out;
        panel.insert(std::string(text), [&](Status s) { out = std::move(s); });
        EXPECT_TRUE(out) << "answered";
        // Falls back to an error status if the callback never ran, so a later check fails rather
        // than value() throwing.
        return out.value_or(Status(error("no answer")));
    }
};

TEST_F(InsertText, HidesPastesIntoTheCapturedWindowAndGivesEveryFormatBack) {
    // A non-text clipboard entry whose five bytes include a NUL, given with an explicit length so
    // the NUL is kept; it must come back byte for byte.
    sim.clipboard_formats = {{"image/png", "image/png", 8, std::string("\x89PNG\0", 5)}};
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(insert("answer"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Sleeps add up to place the chord 170 ms after the hide: 50 before saving, 100 after the
    // write, then the 20 ms between focus checks.
    EXPECT_EQ(journal.entries,
              (Entries{"main.hide", "emit window_hidden", "sleep 50", "clipboard.save", "clipboard.write answer",
                       "sleep 100", "activate window 99", "sleep 20", "keys ctrl+v", "sleep 300",
                       "clipboard.restore user clip", "sleep 1000", "sleep 3000"}))
        << "the focus is checked twice, 20 ms apart; the clipboard comes back once the target is quiet";
    ASSERT_EQ(sim.pastes.size(), 1u);
    EXPECT_EQ(sim.pastes[0].app, "Notes");
    EXPECT_EQ(sim.pastes[0].text, "answer");
    EXPECT_EQ(sim.clipboard, "user clip");
    ASSERT_EQ(sim.clipboard_formats.size(), 1u);
    EXPECT_EQ(sim.clipboard_formats[0].bytes, std::string("\x89PNG\0", 5));
    EXPECT_FALSE(state.visible);
    EXPECT_FALSE(main.visible);
    // The recorded app is kept after a successful insertion.
    EXPECT_EQ(state.previous_app, "Notes");
    EXPECT_EQ(app.events.at(0).payload, nullptr);
}

// No value, "unknown" and "" all mean no app to go back to, and the refusal comes before the hide.
TEST_F(InsertText, WithoutARecordedAppNothingIsTouchedAndTheAnswerStaysInThePanel) {
    // The paste would land in the panel itself.
    for (std::optional<std::string> previous : {std::optional<std::string>(), std::optional<std::string>("unknown"),
                                                std::optional<std::string>("")}) {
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

TEST_F(InsertText, APasswordFieldGetsNothingAndTheAnswerStaysInThePanel) {
    // Both flags are set: the capture says an input had the focus and that it was a password
    // field.
    state.last_capture->is_input_focused = true;
    state.last_capture->is_password_field = true;
    ::testing::internal::CaptureStderr();
    Status s = insert("hunter2");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.error(), "Password fields are left alone");
    EXPECT_TRUE(journal.entries.empty()) << "not hidden, no clipboard, no keys";
    EXPECT_TRUE(main.visible);
    EXPECT_TRUE(sim.pastes.empty());
}

TEST_F(InsertText, AWindowThatIsGoneGetsNoPasteAndTheClipboardBack) {
    // Removing the first simulated window takes away the captured window of Notes. The answer was
    // already written by then, so the test checks that the clipboard is restored.
    sim.windows.erase(sim.windows.begin());
    ::testing::internal::CaptureStderr();
    Status s = insert("x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Text insertion failed: Failed to activate app Notes: the window is gone\n");
    EXPECT_EQ(s.error(), "Failed to activate app Notes: the window is gone");
    EXPECT_TRUE(sim.pastes.empty());
    EXPECT_EQ(sim.clipboard, "user clip");
}

TEST_F(InsertText, AWindowThatDoesNotKeepTheFocusGetsNothingPasted) {
    // Another window snatches the focus back: always, or on every other check.
    for (int every : {1, 2}) {
        int checks = 0;
        sim.on_frontmost_query = [&] {
            if (++checks % every == 0) sim.bring_to_front(7);
        };
        ::testing::internal::CaptureStderr();
        Status s = insert("x");
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), "The window of Notes did not take the focus back; nothing was pasted");
        EXPECT_EQ(err, "Text insertion failed: " + s.error() + "\n");
        EXPECT_TRUE(sim.pastes.empty()) << every;
        EXPECT_EQ(sim.copies, 0);
        EXPECT_EQ(sim.clipboard, "user clip");
        // The give-up bound: 25 checks of 20 ms each make 500 ms.
        EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "sleep 20"), 25) << "about 500 ms, then gave up";
        state.visible = true;
    }
    // With the hook gone, a normal insert succeeds, so a failed attempt leaves nothing that blocks
    // the next one.
    sim.on_frontmost_query = nullptr;
    ASSERT_TRUE(insert("y"));
    ASSERT_EQ(sim.pastes.size(), 1u);
    EXPECT_EQ(sim.pastes[0].app, "Notes");
}

// Built-in chords differ by app: kitty and konsole use ctrl+shift+v, XTerm uses shift+Insert from
// the primary selection, Emacs uses shift+Insert from the clipboard. A user setting can be a chord
// string or an object with "paste" and "selection", keyed by the app name in either case. Chords
// that are not paste chords fall back to the built-in one.
TEST_F(InsertText, EachApplicationPastesWithItsOwnChordFromItsOwnSelection) {
    struct Case {
        std::string app;
        Json user;
        std::string chord;
        bool from_primary;
    };
    const std::vector<Case> cases{
        {"Notes", Json(), "ctrl+v", false},
        {"kitty", Json(), "ctrl+shift+v", false},
        {"konsole", Json(), "ctrl+shift+v", false},
        {"XTerm", Json(), "shift+Insert", true},
        {"Emacs", Json(), "shift+Insert", false},
        {"Notes", Json{{"notes", "ctrl+shift+v"}}, "ctrl+shift+v", false},
        // Only paste chords: anything else falls back to the built-in one.
        {"Notes", Json{{"notes", "ctrl+alt+v"}}, "ctrl+v", false},
        {"Notes", Json{{"notes", "Return"}}, "ctrl+v", false},
        {"kitty", Json{{"kitty", {{"paste", "ctrl+c"}}}}, "ctrl+shift+v", false},
        {"Notes", Json{{"notes", "shift+v"}}, "ctrl+v", false},
        {"Notes", Json{{"Notes", {{"paste", "shift+Insert"}, {"selection", "primary"}}}}, "shift+Insert", true},
    };
    for (const Case& c : cases) {
        // The desktop is rebuilt with only the target app and its window 99 so that each row
        // pastes into c.app.
        sim.apps.clear();
        sim.windows.clear();
        sim.add_app(42, c.app);
        sim.add_window(42, {0, 0, 800, 600}, 99, c.app);
        state.previous_app = c.app;
        state.visible = true;
        // The primary selection is given content and an owner so the test can check it is put back
        // as well.
        sim.primary = "user primary";
        sim.primary_owner = platform::SelectionOwner{7, "Finder"};
        sim.pastes.clear();
        // The user settings are read through a function, which is called for each insertion.
        panel.set_user_chords([&c] { return c.user; });
        ASSERT_TRUE(insert("answer")) << c.app;
        ASSERT_EQ(sim.pastes.size(), 1u);
        EXPECT_EQ(sim.pastes[0].chord, c.chord) << c.app;
        EXPECT_EQ(sim.pastes[0].text, "answer") << c.app;
        EXPECT_EQ(sim.primary, "user primary");
        EXPECT_EQ(sim.clipboard, "user clip");
        const std::string selection = c.from_primary ? "primary" : "clipboard";
        // The answer must be written to the selection the chord reads from.
        EXPECT_NE(std::find(journal.entries.begin(), journal.entries.end(), selection + ".write answer"),
                  journal.entries.end())
            << c.app;
    }
}

// Times are counted from the chord. While the target keeps asking, the clipboard is given back 300
// ms after its last request, capped at 3000 ms. For example, requests at 30, 280 and 530 ms give
// it back at 830 ms. If no request comes within 1000 ms, it is given back then and the insertion
// fails.
TEST_F(InsertText, TheTextIsServedUntilTheTargetIsQuietAndTheClipboardComesBackWithinABound) {
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        std::vector<milliseconds> requests;  // after the chord
        milliseconds given_back;             // after the chord
        std::optional<std::string> failure;
    };
    const std::string ignored = "Notes did not ask for the text after ctrl+v; nothing was pasted";
    const std::vector<Case> cases{
        {"asks once", {milliseconds(30)}, milliseconds(330), {}},
        {"asks twice", {milliseconds(30), milliseconds(60)}, milliseconds(360), {}},
        {"asks three times, 250 ms apart", {milliseconds(30), milliseconds(280), milliseconds(530)}, milliseconds(830), {}},
        {"asks late", {milliseconds(900)}, milliseconds(1200), {}},
        {"never stops asking", {}, milliseconds(3000), {}},
        {"never asks", {milliseconds(1500)}, milliseconds(1000), ignored},
    };
    // The simulated clock moves only through advance, so the test can look between the steps.
    sim.timeline = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.paste_requests = c.requests;
        if (sim.paste_requests.empty())
            for (int at = 30; at < 4000; at += 200) sim.paste_requests.push_back(milliseconds(at));
        sim.requested.clear();
        state.visible = true;
        state.insert_allowed = true;
        std::optional<Status> out;
        ::testing::internal::CaptureStderr();
        panel.insert("answer", [&](Status s) { out = std::move(s); });
        // The chord: 50 ms after the hide, 100 ms after the clipboard write, at the second focus check.
        sim.advance(milliseconds(170));
        ASSERT_EQ(sim.pastes.size(), 1u);
        sim.pastes.clear();
        // One millisecond before the give-back the answer is still served and the callback has not
        // run.
        sim.advance(c.given_back - milliseconds(1));
        EXPECT_FALSE(out) << "still serving";
        EXPECT_EQ(sim.clipboard, "answer");
        sim.advance(milliseconds(1));
        ASSERT_TRUE(out) << "answered when the clipboard comes back";
        EXPECT_EQ(sim.clipboard, "user clip");
        EXPECT_EQ(out->ok() ? std::optional<std::string>() : out->error(), c.failure);
        // Running far past every request lets the later ones reach the restored clipboard.
        sim.advance(milliseconds(5000));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.failure ? "Text insertion failed: " + *c.failure + "\n" : "");
        // Every request within the interval got the answer; later ones the user's clipboard.
        ASSERT_EQ(sim.requested.size(), sim.paste_requests.size());
        for (std::size_t i = 0; i < sim.requested.size(); ++i)
            EXPECT_EQ(sim.requested[i], sim.paste_requests[i] < c.given_back ? "answer" : "user clip") << i;
    }
}

// Only terminals refuse, and a lone "\r" counts as a line break; Notes and Emacs take several
// lines.
TEST_F(InsertText, AMultiLineAnswerIsNeverPastedIntoATerminal) {
    struct Case {
        std::string app;
        std::string text;
        bool pasted;
    };
    const std::vector<Case> cases{
        {"XTerm", "ls\nrm -rf build", false},
        {"kitty", "first\r", false},
        {"XTerm", "one line", true},
        {"Notes", "two\nlines", true},
        {"Emacs", "two\nlines", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app + ": " + c.text);
        sim.apps.clear();
        sim.windows.clear();
        sim.add_app(1, "OrvikAI");
        sim.add_app(42, c.app);
        sim.add_window(42, {0, 0, 800, 600}, 99, c.app);
        // The panel's own app is frontmost when the insertion starts, as it is when the panel
        // shows.
        sim.bring_to_front(1);
        state.previous_app = c.app;
        main.visible = true;
        sim.pastes.clear();
        ::testing::internal::CaptureStderr();
        Status s = insert(c.text);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(sim.pastes.size(), c.pasted ? 1u : 0u);
        if (c.pasted) {
            EXPECT_TRUE(s);
            continue;
        }
        // The refusal comes before the hide, so the panel stays up to show it.
        const std::string refusal =
            "Not pasted into " + c.app + ": the answer has several lines, and a terminal takes each line break as Enter";
        EXPECT_EQ(s.error(), refusal);
        EXPECT_EQ(err, "Text insertion failed: " + refusal + "\n");
        EXPECT_TRUE(journal.entries.empty()) << "nothing hidden, written or activated";
        EXPECT_TRUE(main.visible) << "the panel stays to say so";
        EXPECT_EQ(sim.clipboard, "user clip");
    }
}

// The hook starts a second insertion in the middle of the first, just before its chord.
TEST_F(InsertText, ASecondInsertionWhileOneRunsIsRefused) {
    std::optional<Status> second;
    sim.before_chord = [&](const platform::KeyChord&) {
        // Only the first chord starts a second insertion, so the first run is not re-entered
        // again.
        if (second) return;
        ::testing::internal::CaptureStderr();
        panel.insert("again", [&](Status s) { second = std::move(s); });
        ::testing::internal::GetCapturedStderr();
    };
    ASSERT_TRUE(insert("first"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->error(), "Another insertion is under way");
    EXPECT_EQ(sim.pastes.size(), 1u);
    sim.before_chord = nullptr;
    // A later insertion runs, so the first one cleared its busy state when it ended.
    EXPECT_TRUE(insert("third")) << "the next one runs";
}

TEST_F(InsertText, OnlyTheShownSummonInsertsAndOnlyOnce) {
    const std::string refused = "Text can only be inserted while the panel shows, once per summon";
    // Unlike insert(), this does not set the shown flag or the permission again, so it tests what
    // the previous call left behind.
    auto unsummoned = [&](std::string text) {
        std::optional<Status> out;
        ::testing::internal::CaptureStderr();
        panel.insert(std::move(text), [&](Status s) { out = std::move(s); });
        ::testing::internal::GetCapturedStderr();
        return out.value_or(Status(error("no answer")));
    };
    ASSERT_TRUE(insert("answer"));
    ASSERT_EQ(sim.pastes.size(), 1u);

    struct Case {
        const char* what;
        bool visible;
    } cases[] = {{"a second insert of the same summon", true}, {"the panel hidden since", false}};
    for (const Case& c : cases) {
        state.visible = c.visible;
        journal.clear();
        Status s = unsummoned("late");
        ASSERT_FALSE(s) << c.what;
        EXPECT_EQ(s.error(), refused) << c.what;
        EXPECT_TRUE(journal.entries.empty()) << c.what << ": nothing hidden, activated or written";
        EXPECT_EQ(sim.pastes.size(), 1u) << c.what;
        EXPECT_EQ(sim.clipboard, "user clip") << c.what;
    }

    // The panel shown again without a capture (no Accessibility) has no summon to insert for.
    state.visible = true;
    // A shown panel whose permission was never granted is refused in the same way.
    state.insert_allowed = false;
    EXPECT_EQ(unsummoned("late").error(), refused);
}

TEST_F(InsertText, EmptyAndNonAsciiTextsReachTheClipboardUnchanged) {
    // Neither the empty text nor the one with CR, LF and tab goes to a terminal, so both are
    // pasted as is.
    for (std::string text : {std::string(), std::string("Grüße, 世界 🙂\r\n\t")}) {
        sim.pastes.clear();
        ASSERT_TRUE(insert(text));
        ASSERT_EQ(sim.pastes.size(), 1u);
        EXPECT_EQ(sim.pastes[0].text, text);
        EXPECT_EQ(sim.clipboard, "user clip");
    }
}

TEST_F(InsertText, WithoutACapturedWindowTheAppIsActivatedByItsExactName) {
    // A name with quotes and a backslash is activated through the desktop by its exact name, and
    // no process is run for it.
    sim.add_app(77, "Say \"Hi\" \\ Pro");
    state.previous_app = "Say \"Hi\" \\ Pro";
    // Without a captured window, the app is found by its recorded name.
    state.last_capture.reset();
    ASSERT_TRUE(insert("x"));
    EXPECT_EQ(sim.activations, Entries{"Say \"Hi\" \\ Pro"});
    EXPECT_EQ(sim.pastes.at(0).app, "Say \"Hi\" \\ Pro");
    EXPECT_TRUE(sim.processes_run.empty());
}

TEST_F(InsertText, PasteFailuresAreReportedAndLeaveTheTextOnTheClipboard) {
    for (const char* inner :
         {"Failed to create event source", "Failed to create key down event", "Failed to create key up event"}) {
        // Each key-event failure is reported with a "Native paste failed: " prefix. The journal
        // ends at the chord and the answer stays on the clipboard.
        sim.paste_failure = inner;
        ::testing::internal::CaptureStderr();
        Status s = insert("answer");
        std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), std::string("Native paste failed: ") + inner);
        EXPECT_EQ(err, std::string("Text insertion failed: Native paste failed: ") + inner + "\n");
        EXPECT_EQ(sim.clipboard, "answer");
        EXPECT_EQ(journal.entries.back(), "keys ctrl+v");
        // Sets the user's clipboard again for the next iteration.
        sim.clipboard = "user clip";
    }
}

TEST_F(InsertText, ClipboardWriteFailureEndsBeforeActivating) {
    // The write failure's own text is the error, and the run ends before any activation or chord.
    sim.clipboard_write_failure = "No such file or directory";
    ::testing::internal::CaptureStderr();
    Status s = insert("answer");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Text insertion failed: No such file or directory\n");
    EXPECT_EQ(s.error(), "No such file or directory");
    EXPECT_TRUE(sim.activations.empty());
    EXPECT_TRUE(sim.pastes.empty());
}

TEST_F(InsertText, AnEmptyClipboardIsLeftEmptyAgain) {
    // With an empty clipboard and no owner, the restore leaves it empty and unowned again.
    sim.clipboard.clear();
    sim.clipboard_owner.reset();
    ASSERT_TRUE(insert("answer"));
    EXPECT_EQ(sim.pastes.size(), 1u);
    EXPECT_EQ(sim.clipboard, "");
    EXPECT_FALSE(sim.clipboard_owner);
}

// A failed hide ends the run with its message and no stderr line. A failed emit comes after the
// hide, so the panel counts as hidden but nothing further runs.
TEST_F(InsertText, WindowAndEventFailuresAnswerTheirTextWithoutAStderrLine) {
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
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(journal.entries, (Entries{"main.hide", "emit window_hidden"}));
}

// An absent, empty or "unknown" name succeeds without activating anything. A known name is
// activated. A name that is not running is still tried, and the attempt fails with its message.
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
