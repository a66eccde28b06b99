/*
 * Posts Control+C and Control+V through XTest. post_control_chord first checks that XTest and both
 * keycodes exist. It then waits, up to release_wait_, for the user to let go of every non-modifier
 * key, and releases held modifiers other than Control and Lock. Finally it presses Control, taps
 * the letter and releases Control. The fake events' errors are collected by an X11ErrorTrap and
 * reported once, after a sync.
 */
#include "platform/linux/xtest_key_chords.hpp"

#include "platform/linux/x11_headers.hpp"

#include <array>
#include <thread>

namespace orvik::platform::linux_x11 {
namespace {

using Keymap = std::array<char, 32>;

// XQueryKeymap packs 256 keys into 32 bytes, one bit per keycode, lowest bit first. For example,
// keycode 38 is bit 6 of byte 4.
bool is_down(const Keymap& keys, unsigned code) { return keys[code / 8] & (1 << (code % 8)); }

// The keycodes bound to any modifier (Shift, Lock, Control, Mod1..Mod5).
std::array<bool, 256> modifier_keycodes(Display* d) {
    std::array<bool, 256> mods{};
    XModifierKeymap* map = XGetModifierMapping(d);
    if (!map) return mods;
    // The modifier map has 8 rows (Shift, Lock, Control, Mod1..Mod5) of max_keypermod entries
    // each. Unused entries are 0 and are skipped.
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        KeyCode k = map->modifiermap[i];
        if (k) mods[k] = true;
    }
    XFreeModifiermap(map);
    return mods;
}

}  // namespace

XTestKeyboard::XTestKeyboard(std::shared_ptr<X11Connection> connection, std::chrono::milliseconds release_wait)
    : conn_(std::move(connection)), release_wait_(release_wait) {
    if (conn_) {
        int ev = 0, err = 0, major = 0, minor = 0;
        // Without a connection have_xtest_ stays false, and every chord then fails before it
        // touches the display.
        have_xtest_ = XTestQueryExtension(conn_->display(), &ev, &err, &major, &minor);
    }
}

Status XTestKeyboard::post_copy_chord() { return post_control_chord(XK_c); }
Status XTestKeyboard::post_paste_chord() { return post_control_chord(XK_v); }

void XTestKeyboard::wait_for_key_release() {
    Display* d = conn_->display();
    const auto mods = modifier_keycodes(d);
    const auto deadline = std::chrono::steady_clock::now() + release_wait_;
    for (;;) {
        Keymap keys{};
        XQueryKeymap(d, keys.data());
        bool held = false;
        // The scan starts at keycode 8, the lowest X keycode. Held modifiers don't count here, so
        // a user holding Shift doesn't stall the wait; they are released afterwards instead.
        for (unsigned code = 8; code < 256 && !held; ++code) held = is_down(keys, code) && !mods[code];
        // At the deadline the chord goes ahead even though keys are still down.
        if (!held || std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void XTestKeyboard::release_held_modifiers(KeyCode keep) {
    Display* d = conn_->display();
    const auto mods = modifier_keycodes(d);
    Keymap keys{};
    XQueryKeymap(d, keys.data());
    XModifierKeymap* map = XGetModifierMapping(d);
    // Control is part of the chord; Lock is a state, not a held key.
    std::array<bool, 256> spare{};
    if (map) {
        for (int m : {ControlMapIndex, LockMapIndex})
            for (int i = 0; i < map->max_keypermod; ++i) spare[map->modifiermap[m * map->max_keypermod + i]] = true;
        XFreeModifiermap(map);
    }
    for (unsigned code = 8; code < 256; ++code) {
        // `keep` is the Control keycode the chord is about to press.
        if (code == keep || spare[code] || !mods[code] || !is_down(keys, code)) continue;
        // Lifting a Shift or Alt the user holds keeps the chord from arriving as, for example,
        // Control+Shift+C.
        XTestFakeKeyEvent(d, code, False, CurrentTime);
    }
}

Status XTestKeyboard::post_control_chord(KeySym key) {
    if (!conn_ || !have_xtest_) return error("Failed to create event source");
    Display* d = conn_->display();
    KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    KeyCode letter = XKeysymToKeycode(d, key);
    if (!control || !letter) return error("Failed to create key down event");

    wait_for_key_release();
    X11ErrorTrap trap(*conn_);
    release_held_modifiers(control);
    if (!XTestFakeKeyEvent(d, control, True, CurrentTime)) return error("Failed to create key down event");
    bool letter_down = XTestFakeKeyEvent(d, letter, True, CurrentTime);
    // The letter is released only if it was pressed.
    bool letter_up = letter_down && XTestFakeKeyEvent(d, letter, False, CurrentTime);
    bool control_up = XTestFakeKeyEvent(d, control, False, CurrentTime);  // never leave Control held
    // A failed key-down is reported first, even when the key-up events failed too.
    if (!letter_down) return error("Failed to create key down event");
    if (!letter_up || !control_up) return error("Failed to create key up event");
    if (int code = trap.sync_and_check()) return error("Failed to post key event: " + x11_error_text(d, code));
    return {};
}

}  // namespace orvik::platform::linux_x11
