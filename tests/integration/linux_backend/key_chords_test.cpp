// Copy and paste chords through XTest into the fixture app, with the
// clipboard through xclip.
#include <gtest/gtest.h>

#include <thread>

#include "platform/linux/posix_process_runner.hpp"
#include "platform/linux/x11_frontmost.hpp"
#include "platform/linux/xclip_clipboard.hpp"
#include "platform/linux/xtest_key_chords.hpp"
#include "support/desktop_helpers.hpp"
#include "support/target_app.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using testing::TargetApp;
using testing::wait_until;

const std::string kNonAscii = "h\xc3\xa9llo \xe2\x9c\x93 \xf0\x9f\x98\x80";

struct KeyChords : ::testing::Test {
    void SetUp() override {
        app = TargetApp::start();
        ASSERT_TRUE(app);
        conn = *X11Connection::open();
        keyboard = std::make_unique<XTestKeyboard>(conn);
        clipboard = std::make_unique<XclipClipboard>(runner, conn);
        ASSERT_TRUE(wait_until([&] {
            auto f = X11Workspace(conn).frontmost_application();
            return f && f->pid == app->pid();
        }));
    }
    std::string clipboard_text() {
        auto r = clipboard->read();
        return r ? *r : "<unreadable>";
    }

    std::unique_ptr<TargetApp> app;
    std::shared_ptr<X11Connection> conn;
    std::unique_ptr<XTestKeyboard> keyboard;
    PosixProcessRunner runner;
    std::unique_ptr<XclipClipboard> clipboard;
};

TEST_F(KeyChords, ClipboardKeepsBytesExactlyAndOwnsTheSelectionWhenWritten) {
    EXPECT_EQ(clipboard_text(), "");  // nothing owns it yet
    for (const std::string& text : {kNonAscii, std::string("  spaced \n\tlines\n"), std::string(300000, 'z')}) {
        ASSERT_TRUE(clipboard->write(text).ok());
        EXPECT_EQ(clipboard_text(), text);
        // Taken now, not some time after the writer returned: another
        // owner that follows at once must win.
        ASSERT_TRUE(clipboard->write(text).ok());
        app->command("select label 4 9");
        ASSERT_TRUE(keyboard->post_copy_chord().ok());
        EXPECT_TRUE(wait_until([&] { return clipboard_text() == "quick"; }));
    }
}

TEST_F(KeyChords, PasteInsertsTheClipboardAtTheCaret) {
    app->command("set entry ab");
    app->command("caret entry 1");
    ASSERT_TRUE(clipboard->write(kNonAscii).ok());
    ASSERT_TRUE(keyboard->post_paste_chord().ok());
    EXPECT_TRUE(wait_until([&] { return app->text_of("entry") == "a" + kNonAscii + "b"; })) << app->text_of("entry");
}

TEST_F(KeyChords, CopyPutsTheSelectionOfALabelOnTheClipboard) {
    ASSERT_TRUE(clipboard->write("before").ok());
    app->command("select label 4 9");
    ASSERT_TRUE(keyboard->post_copy_chord().ok());
    EXPECT_TRUE(wait_until([&] { return clipboard_text() == "quick"; })) << clipboard_text();
}

TEST_F(KeyChords, CopyWaitsUntilTheGrabbedSummonKeyIsReleased) {
    // While J is down our own grab takes every key: a chord sent then would
    // come back to us and the clipboard would keep "before".
    testing::SummonKeyGrab grab;
    ASSERT_TRUE(grab.ok());
    ASSERT_TRUE(clipboard->write("before").ok());
    app->command("select label 10 15");
    testing::press_key("Control_L");
    testing::press_key("j");
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        testing::release_key("j");
        testing::release_key("Control_L");
    });
    Status st = keyboard->post_copy_chord();
    user.join();
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_TRUE(wait_until([&] { return clipboard_text() == "brown"; })) << clipboard_text();
}

TEST_F(KeyChords, ModifiersTheUserStillHoldsDoNotJoinTheChord) {
    ASSERT_TRUE(clipboard->write("before").ok());
    app->command("set entry xy");
    app->command("caret entry 2");
    ASSERT_TRUE(clipboard->write("+pasted").ok());
    testing::press_key("Shift_L");  // Control+Shift+V is not paste
    testing::press_key("Alt_L");
    Status st = keyboard->post_paste_chord();
    testing::release_key("Alt_L");
    testing::release_key("Shift_L");
    ASSERT_TRUE(st.ok());
    EXPECT_TRUE(wait_until([&] { return app->text_of("entry") == "xy+pasted"; })) << app->text_of("entry");
}

TEST(KeyChordsWithoutDisplay, FailAsTheEventSource) {
    XTestKeyboard keyboard(nullptr);
    EXPECT_EQ(keyboard.post_copy_chord().error(), "Failed to create event source");
    EXPECT_EQ(keyboard.post_paste_chord().error(), "Failed to create event source");
}

}  // namespace
}  // namespace orvik::platform::linux_x11
