// The X11 keyboard and the in-process clipboard over a target app in front,
// as the key chord and clipboard tests of the Linux backend both start.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/key_chords.hpp"
#include "platform/linux/gtk_selections.hpp"
#include "platform/linux/x11_frontmost.hpp"
#include "platform/linux/xtest_keyboard.hpp"
#include "support/desktop_helpers.hpp"
#include "support/target_app.hpp"

namespace orvik::platform::linux_x11 {

inline const std::string kNonAscii = "h\xc3\xa9llo \xe2\x9c\x93 \xf0\x9f\x98\x80";

struct KeyboardAndClipboard : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        app = testing::TargetApp::start();
        ASSERT_TRUE(app);
        conn = *X11Connection::open();
        keyboard = std::make_unique<XTestKeyboard>(conn);
        clipboard = std::make_unique<GtkSelections>(conn);
        ASSERT_TRUE(testing::wait_until([&] {
            auto f = X11Workspace(conn).frontmost_application();
            return f && f->pid == app->pid();
        }));
    }
    std::string clipboard_text() {
        std::optional<Result<std::string>> r;
        clipboard->read_text(Selection::Clipboard, [&](Result<std::string> t) { r = std::move(t); });
        if (!testing::wait_until([&] { return r.has_value(); }) || !*r) return "<unreadable>";
        return **r;
    }
    Status write(const std::string& text) { return clipboard->write_text(Selection::Clipboard, text, nullptr); }
    Status chord(const char* text) { return keyboard->post_chord(*parse_key_chord(text)); }

    std::unique_ptr<testing::TargetApp> app;
    std::shared_ptr<X11Connection> conn;
    std::unique_ptr<XTestKeyboard> keyboard;
    std::unique_ptr<GtkSelections> clipboard;
};

}  // namespace orvik::platform::linux_x11
