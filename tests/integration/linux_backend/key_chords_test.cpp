// Copy and paste chords through XTest into the fixture app, with the
// clipboard held in process.
#include <thread>

#include "support/keyboard_and_clipboard.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using testing::TargetApp;
using testing::wait_until;

struct KeyChords : KeyboardAndClipboard {};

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
