// Copy and paste chords through XTest into the fixture app, with the
// clipboard held in process.
#include <thread>

#include "support/keyboard_and_clipboard.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using testing::TargetApp;
using testing::wait_until;

struct KeyChords : KeyboardAndClipboard {};

// With the caret at 1 in "ab", the clipboard text must land between a and b.
TEST_F(KeyChords, PasteInsertsTheClipboardAtTheCaret) {
    app->command("set entry ab");
    app->command("caret entry 1");
    ASSERT_TRUE(write(kNonAscii).ok());
    ASSERT_TRUE(chord("ctrl+v").ok());
    EXPECT_TRUE(wait_until([&] { return app->text_of("entry") == "a" + kNonAscii + "b"; })) << app->text_of("entry");
}

// The clipboard is set to "before" first, so seeing "quick" (the label's range 4..9) proves the
// copy happened.
TEST_F(KeyChords, CopyPutsTheSelectionOfALabelOnTheClipboard) {
    ASSERT_TRUE(write("before").ok());
    app->command("select label 4 9");
    ASSERT_TRUE(chord("ctrl+c").ok());
    EXPECT_TRUE(wait_until([&] { return clipboard_text() == "quick"; })) << clipboard_text();
}

// A thread releases J and Control after 150 ms. chord must send only after that, so the label's
// range 10..15, "brown", reaches the clipboard.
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

// The user's Shift and Alt are held during the chord. The paste must still append "+pasted" at the
// caret after "xy".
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

// The key lent a character off the layout, as a client opening the display now reads the mapping.
KeyCode lent_key(KeySym sym) {
    // A new connection reads the server's current key mapping rather than anything an older
    // connection holds. It gives 0 when the display does not open or no key makes the symbol.
    auto fresh = X11Connection::open();
    return fresh ? XKeysymToKeycode((*fresh)->display(), sym) : 0;
}

// A character on the layout types at once. One off it is only mapped the first time, returning a
// nonzero delay and pressing nothing. After that delay it types at once, and end_typing empties
// the lent key.
TEST_F(KeyChords, ACharacterOffTheLayoutIsOnlyMappedAtFirstAndTypedWhenAskedAgainAfterTheAnsweredWait) {
    const KeySym kan = 0x01000000 | 0x6F22;
    app->command("set entry ");
    app->command("caret entry 0");
    auto a = keyboard->type_character(U'a');
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->press_after.count(), 0) << "on the layout: typed at once";
    ASSERT_EQ(lent_key(kan), 0) << "no key makes it yet";

    auto mapped = keyboard->type_character(U'\u6f22');
    ASSERT_TRUE(mapped) << mapped.error();
    EXPECT_GT(mapped->press_after.count(), 0);
    EXPECT_NE(lent_key(kan), 0) << "the mapping has reached the server";
    testing::pump_for(std::chrono::milliseconds(200));
    EXPECT_EQ(app->text_of("entry"), "a") << "nothing pressed yet";

    // Waits out the delay the first call returned before asking again.
    std::this_thread::sleep_for(mapped->press_after);
    for (char32_t c : {U'\u6f22', U'b'}) {
        auto typed = keyboard->type_character(c);
        ASSERT_TRUE(typed) << typed.error();
        EXPECT_EQ(typed->press_after.count(), 0) << "the key is lent already";
    }
    EXPECT_TRUE(wait_until([&] { return app->text_of("entry") == "a\xe6\xbc\xa2" "b"; })) << app->text_of("entry");
    keyboard->end_typing();
    EXPECT_EQ(lent_key(kan), 0) << "the lent key is empty again";
}

// Without a display, posting a chord fails with the event-source text.
TEST(KeyChordsWithoutDisplay, FailAsTheEventSource) {
    XTestKeyboard keyboard(nullptr);
    EXPECT_EQ(keyboard.post_chord(*parse_key_chord("ctrl+c")).error(), "Failed to create event source");
}

}  // namespace
}  // namespace orvik::platform::linux_x11
