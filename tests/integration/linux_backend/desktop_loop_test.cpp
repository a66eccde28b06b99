// The portable capture and insertion code running over the real backend
// against the fixture app: what a summon and an insert do, minus the panel.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <sstream>

#include "platform/activation.hpp"
#include "platform/capture.hpp"
#include "platform/linux/linux_desktop.hpp"
#include "panel/panel.hpp"
#include "panel/shell_panel_window.hpp"
#include "support/desktop_helpers.hpp"
#include "support/fake_shell.hpp"
#include "support/target_app.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using testing::TargetApp;
using testing::wait_until;

// Written to the clipboard in SetUp. Tests compare against it to show the clipboard was either
// never touched or put back.
const std::string kOldClipboard = "old \xe2\x9c\x93 clipboard\n";

// Set-up order: GTK, the desktop, accessibility trust, the app frontmost, then the clipboard
// seeded. A separate X connection is kept only to ask who owns CLIPBOARD.
struct DesktopLoop : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        linux_desktop = std::make_unique<LinuxDesktop>(LinuxDesktopOptions{"/tmp/orvik-loop-unused", {}});
        ASSERT_EQ(linux_desktop->display_error(), "");
        // Capture reads through accessibility, so the tests stop here if it is not trusted.
        ASSERT_TRUE(linux_desktop->desktop().permissions.accessibility_trusted(true));
        app = TargetApp::start();
        ASSERT_TRUE(app);
        ASSERT_TRUE(wait_until([&] { return frontmost_is(*app); }));
        ASSERT_TRUE(desktop().clipboard.write_text(Selection::Clipboard, kOldClipboard, nullptr).ok());
        conn = *X11Connection::open();
    }
    Desktop& desktop() { return linux_desktop->desktop(); }
    bool frontmost_is(const TargetApp& a) {
        auto f = desktop().workspace.frontmost_application();
        return f && f->pid == a.pid();
    }
    // read_text answers through a callback, so this waits for it. A timeout or error becomes
    // "<unreadable>", which never equals kOldClipboard, so comparisons fail visibly.
    std::string clipboard() {
        std::optional<Result<std::string>> r;
        desktop().clipboard.read_text(Selection::Clipboard, [&](Result<std::string> t) { r = std::move(t); });
        if (!wait_until([&] { return r.has_value(); }) || !*r) return "<unreadable>";
        return **r;
    }
    // Same callback-and-wait pattern. On timeout the EXPECT fails and an empty CaptureResult is
    // returned.
    CaptureResult capture_now() {
        std::optional<CaptureResult> r;
        capture(desktop(), [&](CaptureResult c) { r = std::move(c); });
        EXPECT_TRUE(wait_until([&] { return r.has_value(); }));
        return r.value_or(CaptureResult{});
    }
    ::Window clipboard_owner() { return XGetSelectionOwner(conn->display(), conn->atom("CLIPBOARD")); }
    // Lets the focus events of the app's last command arrive.
    void settle() { testing::pump_for(std::chrono::milliseconds(150)); }

    std::unique_ptr<LinuxDesktop> linux_desktop;
    std::unique_ptr<TargetApp> app;
    std::shared_ptr<X11Connection> conn;
};

// A text-view selection must come back with pid, decimal xid, app name, text and input focus. The
// anchor must have width and start inside the window. An unchanged CLIPBOARD owner shows no copy
// was made.
TEST_F(DesktopLoop, ASelectionInTheTextViewArrivesWithoutTouchingTheClipboard) {
    app->command("select textview 0 5");
    settle();
    const ::Window owner = clipboard_owner();
    CaptureResult r = capture_now();
    EXPECT_EQ(r.pid, app->pid());
    EXPECT_EQ(r.window_id, std::to_string(app->xid()));
    EXPECT_EQ(r.app_name, "OrvikTarget");
    EXPECT_EQ(r.selected_text, "First");
    EXPECT_TRUE(r.is_input_focused);
    ASSERT_TRUE(r.anchor);
    auto window = *testing::parse_rect(app->command("geometry"));
    EXPECT_GT(r.anchor->width, 1);
    EXPECT_GE(r.anchor->x, window.x);
    EXPECT_GE(r.anchor->y, window.y);
    EXPECT_LT(r.anchor->y, window.y + window.height);
    EXPECT_EQ(clipboard_owner(), owner) << "the input path must not write the clipboard";
    EXPECT_EQ(clipboard(), kOldClipboard);
}

// With only a caret, there is no selected text, but the anchor is still a box wider than 1.
TEST_F(DesktopLoop, ACaretInTheEntryAnchorsAtTheCaret) {
    app->command("set entry " + testing::escape_text("some words"));
    app->command("caret entry 5");
    settle();
    CaptureResult r = capture_now();
    EXPECT_TRUE(r.is_input_focused);
    EXPECT_FALSE(r.selected_text);
    ASSERT_TRUE(r.anchor);
    EXPECT_GT(r.anchor->width, 1) << "a caret box, not the pointer";
}

// The label is not an input field: its selection must arrive while CLIPBOARD keeps the same owner
// and contents.
TEST_F(DesktopLoop, ASelectionInTheLabelComesFromThePrimarySelectionWithoutTouchingTheClipboard) {
    app->command("select label 4 9");
    settle();
    const ::Window owner = clipboard_owner();
    CaptureResult r = capture_now();
    EXPECT_FALSE(r.is_input_focused);
    EXPECT_EQ(r.selected_text, "quick");
    EXPECT_EQ(r.app_name, "OrvikTarget");
    EXPECT_EQ(clipboard_owner(), owner) << "no key stroke, no clipboard change";
    EXPECT_EQ(clipboard(), kOldClipboard);
}

// A caret in the label gives no text and leaves the clipboard as it was.
TEST_F(DesktopLoop, NothingSelectedInTheLabelGivesNoTextAndTheSameClipboard) {
    app->command("caret label 3");
    settle();
    CaptureResult r = capture_now();
    EXPECT_FALSE(r.is_input_focused);
    EXPECT_FALSE(r.selected_text);
    EXPECT_EQ(clipboard(), kOldClipboard);
}

// The entry holds "[]" with the caret between the brackets, and another app is brought to the
// front. Inserting must switch back to OrvikTarget, paste, and restore the clipboard.
TEST_F(DesktopLoop, InsertTextPastesIntoThePreviousApplicationAndRestoresTheClipboard) {
    app->command("set entry " + testing::escape_text("[]"));
    app->command("caret entry 1");
    auto other = TargetApp::start({"OrvikOther", 300, 300});
    ASSERT_TRUE(other);
    ASSERT_TRUE(wait_until([&] { return frontmost_is(*other); }));

    testing::FakeApp shell;
    shell.add_window("main");
    ShellPanelWindow window(shell);
    Panel panel(desktop(), window);
    // previous_app is the name the insert activates before pasting.
    panel.state().previous_app = "OrvikTarget";
    // As the panel stands after a summon: shown, with its one insertion still to make.
    panel.state().visible = true;
    panel.state().insert_allowed = true;
    const std::string text = "r\xc3\xa9ponse \xe2\x9c\x93 \xf0\x9f\x98\x80\nline two";
    std::optional<Status> st;
    panel.insert(text, [&](Status s) { st = std::move(s); });
    ASSERT_TRUE(wait_until([&] { return st.has_value(); }));
    ASSERT_TRUE(st->ok()) << st->error();
    EXPECT_TRUE(frontmost_is(*app));
    // The pasted text has to land exactly between the brackets.
    EXPECT_TRUE(wait_until([&] { return app->text_of("entry") == "[" + text + "]"; })) << app->text_of("entry");
    EXPECT_EQ(clipboard(), kOldClipboard);
    // The shell must see only one event, window_hidden.
    EXPECT_EQ(shell.event_names(), std::vector<std::string>{"window_hidden"});
}

// Browsers ask for the text several times in one paste (once per format they
// know), terminals twice: every ask of the paste must get the answer.
TEST_F(DesktopLoop, EveryAskOfOnePasteGetsTheAnswerAndTheClipboardComesBackAfterTheLast) {
    auto other = TargetApp::start({"OrvikOther", 300, 300});
    ASSERT_TRUE(other);
    testing::FakeApp shell;
    shell.add_window("main");
    ShellPanelWindow window(shell);
    Panel panel(desktop(), window);
    const std::string text = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x94 \xe4\xbd\xa0\xe5\xa5\xbd\nsecond line \xe2\x9c\x93";
    struct Case {
        int asks;
        int gap_ms;
    };
    // Each case is a number of asks and the gap between them. Zero asks is the failure case.
    for (Case c : {Case{1, 0}, Case{2, 20}, Case{5, 150}, Case{0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.asks << " asks, " << c.gap_ms << " ms apart");
        app->command("set entry " + testing::escape_text("[]"));
        app->command("caret entry 1");
        // Sets how many times the fixture app asks for the clipboard on paste, and how far apart.
        app->command("paste-asks " + std::to_string(c.asks) + " " + std::to_string(c.gap_ms));
        // Brings the other app forward each round so every insert has to switch back.
        other->command("present");
        ASSERT_TRUE(wait_until([&] { return frontmost_is(*other); }));
        panel.state().previous_app = "OrvikTarget";
        panel.state().visible = true;
        panel.state().insert_allowed = true;
        std::optional<Status> st;
        ::testing::internal::CaptureStderr();
        panel.insert(text, [&](Status s) { st = std::move(s); });
        ASSERT_TRUE(wait_until([&] { return st.has_value(); }));
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Checked before the late-ask pump: the clipboard must already be back when the status
        // arrives.
        EXPECT_EQ(clipboard(), kOldClipboard);
        // Lets any late asks land before the app is queried for what it received.
        testing::pump_for(std::chrono::milliseconds(100));
        std::vector<std::string> asked;
        std::stringstream answers(app->command("asked"));
        // The answer is '|'-separated escaped parts, one per ask; each is unescaped.
        for (std::string part; std::getline(answers, part, '|');) asked.push_back(testing::unescape_text(part));
        if (c.asks == 0) {
            ASSERT_FALSE(st->ok());
            EXPECT_EQ(st->error(), "OrvikTarget did not ask for the text after ctrl+v; nothing was pasted");
            EXPECT_EQ(err, "Text insertion failed: " + st->error() + "\n");
            EXPECT_EQ(app->text_of("entry"), "[]");
            continue;
        }
        ASSERT_TRUE(st->ok()) << st->error();
        // Every ask must have received the full text, and the entry must hold it only once.
        EXPECT_EQ(asked, std::vector<std::string>(static_cast<std::size_t>(c.asks), text));
        EXPECT_EQ(app->text_of("entry"), "[" + text + "]") << "pasted once, exactly";
    }
}

// The literal "unknown" and nullopt both succeed and leave focus where it was. Any other unmatched
// name, such as "Gone", fails with the activation text.
TEST_F(DesktopLoop, RestoreFocusActivatesByNameAndSkipsUnknown) {
    auto other = TargetApp::start({"OrvikOther", 300, 300});
    ASSERT_TRUE(other);
    ASSERT_TRUE(wait_until([&] { return frontmost_is(*other); }));
    EXPECT_TRUE(restore_focus(desktop(), std::string("unknown")).ok());
    EXPECT_TRUE(restore_focus(desktop(), std::nullopt).ok());
    EXPECT_TRUE(frontmost_is(*other));
    ASSERT_TRUE(restore_focus(desktop(), std::string("OrvikTarget")).ok());
    EXPECT_TRUE(wait_until([&] { return frontmost_is(*app); }));
    EXPECT_EQ(restore_focus(desktop(), std::string("Gone")).error(), "Failed to activate app Gone: no window of that name");
}

}  // namespace
}  // namespace orvik::platform::linux_x11
