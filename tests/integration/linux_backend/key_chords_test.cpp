// Copy and paste chords through XTest into the fixture app, with the
// clipboard held in process.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <thread>

#include "platform/linux/gtk_selections.hpp"
#include "platform/linux/x11_frontmost.hpp"
#include "platform/linux/xtest_keyboard.hpp"
#include "support/desktop_helpers.hpp"
#include "support/target_app.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using testing::TargetApp;
using testing::wait_until;

const std::string kNonAscii = "h\xc3\xa9llo \xe2\x9c\x93 \xf0\x9f\x98\x80";

struct KeyChords : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        app = TargetApp::start();
        ASSERT_TRUE(app);
        conn = *X11Connection::open();
        keyboard = std::make_unique<XTestKeyboard>(conn);
        clipboard = std::make_unique<GtkSelections>(conn);
        ASSERT_TRUE(wait_until([&] {
            auto f = X11Workspace(conn).frontmost_application();
            return f && f->pid == app->pid();
        }));
    }
    std::string clipboard_text() {
        std::optional<Result<std::string>> r;
        clipboard->read_text(Selection::Clipboard, [&](Result<std::string> t) { r = std::move(t); });
        if (!wait_until([&] { return r.has_value(); }) || !*r) return "<unreadable>";
        return **r;
    }
    Status write(const std::string& text) { return clipboard->write_text(Selection::Clipboard, text, nullptr); }
    Status chord(const char* text) { return keyboard->post_chord(*parse_key_chord(text)); }

    std::unique_ptr<TargetApp> app;
    std::shared_ptr<X11Connection> conn;
    std::unique_ptr<XTestKeyboard> keyboard;
    std::unique_ptr<GtkSelections> clipboard;
};

TEST_F(KeyChords, PasteInsertsTheClipboardAtTheCaret) {
    app->command("set entry ab");
    app->command("caret entry 1");
    ASSERT_TRUE(write(kNonAscii).ok());
    ASSERT_TRUE(chord("ctrl+v").ok());
    EXPECT_TRUE(wait_until([&] { return app->text_of("entry") == "a" + kNonAscii + "b"; })) << app->text_of("entry");
}

TEST_F(KeyChords, CopyPutsTheSelectionOfALabelOnTheClipboard) {
    ASSERT_TRUE(write("before").ok());
    app->command("select label 4 9");
    ASSERT_TRUE(chord("ctrl+c").ok());
    EXPECT_TRUE(wait_until([&] { return clipboard_text() == "quick"; })) << clipboard_text();
}

TEST_F(KeyChords, CopyWaitsUntilTheGrabbedSummonKeyIsReleased) {
    // While J is down our own grab takes every key: a chord sent then would
    // come back to us and the clipboard would keep "before".
    testing::SummonKeyGrab grab;
    ASSERT_TRUE(grab.ok());
    ASSERT_TRUE(write("before").ok());
    app->command("select label 10 15");
    testing::press_key("Control_L");
    testing::press_key("j");
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        testing::release_key("j");
        testing::release_key("Control_L");
    });
    Status st = chord("ctrl+c");
    user.join();
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_TRUE(wait_until([&] { return clipboard_text() == "brown"; })) << clipboard_text();
}

TEST_F(KeyChords, ModifiersTheUserStillHoldsDoNotJoinTheChord) {
    ASSERT_TRUE(write("before").ok());
    app->command("set entry xy");
    app->command("caret entry 2");
    ASSERT_TRUE(write("+pasted").ok());
    testing::press_key("Shift_L");  // Control+Shift+V is not paste
    testing::press_key("Alt_L");
    Status st = chord("ctrl+v");
    testing::release_key("Alt_L");
    testing::release_key("Shift_L");
    ASSERT_TRUE(st.ok());
    EXPECT_TRUE(wait_until([&] { return app->text_of("entry") == "xy+pasted"; })) << app->text_of("entry");
}

TEST(KeyChordsWithoutDisplay, FailAsTheEventSource) {
    XTestKeyboard keyboard(nullptr);
    EXPECT_EQ(keyboard.post_chord(*parse_key_chord("ctrl+c")).error(), "Failed to create event source");
}

}  // namespace
}  // namespace orvik::platform::linux_x11
