// The clipboard held in process: what is written reads back byte for byte,
// and the selection is ours as soon as the write returns.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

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

struct ClipboardInProcess : ::testing::Test {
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

TEST_F(ClipboardInProcess, KeepsBytesExactlyAndOwnsTheSelectionWhenWritten) {
    EXPECT_EQ(clipboard_text(), "");  // nothing owns it yet
    for (const std::string& text : {kNonAscii, std::string("  spaced \n\tlines\n"), std::string(300000, 'z')}) {
        ASSERT_TRUE(write(text).ok());
        EXPECT_EQ(clipboard_text(), text);
        // Taken now, not some time after the writer returned: another
        // owner that follows at once must win.
        ASSERT_TRUE(write(text).ok());
        app->command("select label 4 9");
        ASSERT_TRUE(chord("ctrl+c").ok());
        EXPECT_TRUE(wait_until([&] { return clipboard_text() == "quick"; }));
    }
}

}  // namespace
}  // namespace orvik::platform::linux_x11
