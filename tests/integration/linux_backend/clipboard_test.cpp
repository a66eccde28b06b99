// The clipboard held in process: what is written reads back byte for byte,
// and the selection is ours as soon as the write returns.
#include "support/keyboard_and_clipboard.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using testing::TargetApp;
using testing::wait_until;

struct ClipboardInProcess : KeyboardAndClipboard {};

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
