/*
 * Posts arbitrary key chords and types characters through XTest. post_chord resolves each modifier
 * and the key name to keycodes, waits for the user's keys to come up and releases held modifiers
 * the chord doesn't use. It then presses the modifiers in order, taps the key and releases the
 * modifiers in reverse order. Typing passes each character's keysym to an X11TypingKeys created at
 * the first character and kept until end_typing. end_typing gives back the lent keycodes and Caps
 * Lock. When a character's key was only just lent, the key is not pressed; the call answers a
 * Keystroke carrying kNewMappingSettles instead.
 */
#include "platform/linux/xtest_keyboard.hpp"

#include "platform/linux/x11_headers.hpp"

#include "base/handle.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvik::platform::linux_x11 {
namespace {

using Keymap = std::array<char, 32>;

// How long a key mapped for one character is left before it is pressed:
// Chromium takes a new mapping in a while after it hears of it, and reads a
// press sent at once with the old one, typing nothing.
constexpr std::chrono::milliseconds kNewMappingSettles{30};
using ModifierMap = Handle<XModifierKeymap, XFreeModifiermap>;

// XQueryKeymap packs one bit per keycode, lowest bit first, so keycode 38 is bit 6 of byte 4.
bool is_down(const Keymap& keys, unsigned code) { return keys[code / 8] & (1 << (code % 8)); }

// Latin-1 characters are their own keysyms; the rest of Unicode sits at 0x01000000 + the code point.
KeySym keysym_for(char32_t c) {
    if (c == '\n') return XK_Return;
    if (c == '\t') return XK_Tab;
    // Printable ASCII and Latin-1 map directly, so 'A' is keysym 0x41.
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
    // Example: U+20AC becomes 0x010020AC. Control characters other than newline and tab, and
    // 0x7F..0x9F, also take this form.
    return 0x01000000 | c;
}

// The keycodes bound to any modifier (Shift, Lock, Control, Mod1..Mod5).
std::array<bool, 256> modifier_keycodes(Display* d) {
    std::array<bool, 256> mods{};
    // The Handle frees the map on every return path.
    ModifierMap map(XGetModifierMapping(d));
    if (!map) return mods;
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        KeyCode k = map->modifiermap[i];
        if (k) mods[k] = true;
    }
    return mods;
}

}  // namespace

XTestKeyboard::XTestKeyboard(std::shared_ptr<X11Connection> connection, std::chrono::milliseconds release_wait)
    : conn_(std::move(connection)), release_wait_(release_wait) {
    if (conn_) {
        int ev = 0, err = 0, major = 0, minor = 0;
        have_xtest_ = XTestQueryExtension(conn_->display(), &ev, &err, &major, &minor);
    }
}


bool XTestKeyboard::keys_held() {
    if (!conn_) return false;
    Display* d = conn_->display();
    // Modifier keycodes are ignored, so a user holding only Shift counts as holding no key.
    const auto mods = modifier_keycodes(d);
    Keymap keys{};
    XQueryKeymap(d, keys.data());
    for (unsigned code = 8; code < 256; ++code)
        if (is_down(keys, code) && !mods[code]) return true;
    return false;
}

void XTestKeyboard::wait_for_key_release() {
    const auto deadline = std::chrono::steady_clock::now() + release_wait_;
    // Polls every 5 ms and returns at the deadline even if keys are still down.
    while (keys_held() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void XTestKeyboard::release_held_modifiers(const std::array<bool, 256>& keep) {
    Display* d = conn_->display();
    const auto mods = modifier_keycodes(d);
    Keymap keys{};
    XQueryKeymap(d, keys.data());
    ModifierMap map(XGetModifierMapping(d));
    // Lock is a state, not a held key.
    std::array<bool, 256> spare = keep;
    if (map) {
        // Unused entries mark keycode 0, which the loop below never reaches.
        for (int i = 0; i < map->max_keypermod; ++i) spare[map->modifiermap[LockMapIndex * map->max_keypermod + i]] = true;
    }
    for (unsigned code = 8; code < 256; ++code) {
        if (spare[code] || !mods[code] || !is_down(keys, code)) continue;
        XTestFakeKeyEvent(d, code, False, CurrentTime);
    }
}

Status XTestKeyboard::post_chord(const KeyChord& chord) {
    if (!conn_ || !have_xtest_) return error("Failed to create event source");
    Display* d = conn_->display();
    std::vector<KeyCode> modifiers;
    std::array<bool, 256> keep{};
    // Control, Shift, Alt, Super is the press order; the release runs in reverse.
    for (auto [wanted, sym] : {std::pair{chord.control, XK_Control_L}, std::pair{chord.shift, XK_Shift_L},
                               std::pair{chord.alt, XK_Alt_L}, std::pair{chord.super, XK_Super_L}}) {
        if (!wanted) continue;
        KeyCode code = XKeysymToKeycode(d, sym);
        // A wanted modifier that has no keycode fails the whole chord before any event is sent.
        if (!code) return error("Failed to create key down event");
        modifiers.push_back(code);
        keep[code] = true;
    }
    // chord.key is a keysym name. An unknown name gives NoSymbol, and the chord then fails.
    KeySym sym = XStringToKeysym(chord.key.c_str());
    KeyCode key = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!key) return error("Failed to create key down event");

    wait_for_key_release();
    X11ErrorTrap trap(*conn_);
    release_held_modifiers(keep);
    std::size_t pressed = 0;
    bool ok = true;
    // `pressed` counts only the modifiers actually sent down, so the release loop lifts only
    // those.
    for (KeyCode m : modifiers) {
        if (!XTestFakeKeyEvent(d, m, True, CurrentTime)) {
            ok = false;
            break;
        }
        ++pressed;
    }
    // If a modifier press failed, the key itself is never pressed.
    bool key_down = ok && XTestFakeKeyEvent(d, key, True, CurrentTime);
    bool key_up = key_down && XTestFakeKeyEvent(d, key, False, CurrentTime);
    bool mods_up = true;
    // Never leave a modifier held.
    while (pressed > 0) mods_up = XTestFakeKeyEvent(d, modifiers[--pressed], False, CurrentTime) && mods_up;
    if (!key_down) return error("Failed to create key down event");
    if (!key_up || !mods_up) return error("Failed to create key up event");
    if (int code = trap.sync_and_check()) return error("Failed to post key event: " + x11_error_text(d, code));
    return {};
}

Result<Keystroke> XTestKeyboard::type_character(char32_t c) {
    if (!can_type()) return error(std::string(kTypingUnavailable));
    Display* d = conn_->display();
    // On the first character, held modifiers are released, and then X11TypingKeys reads the
    // mapping and group once for the whole run.
    if (!typing_) {
        // Modifiers the user holds would turn the characters into shortcuts.
        release_held_modifiers({});
        typing_ = std::make_unique<X11TypingKeys>(d);
    }
    const TypingKey key = typing_->key_for(keysym_for(c));
    // Example: U+1F600 is shown as "1F600" and U+E9 as "00E9". %04X pads to four digits, and
    // hex[9] fits up to eight digits plus the terminator.
    if (!key.code) return error("No key is free to type the character U+" + [c] {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
        return std::string(hex);
    }());
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    // Shift is needed only when the keysym sits on the key's shifted level.
    if (key.shift && !shift) return error("Failed to create key down event");
    if (key.newly_mapped) {
        // The mapping leaves now, so that its time to settle starts now; the
        // next call for this character finds the key lent and presses it.
        X11ErrorTrap trap(*conn_);
        // This trap has no events of its own. The sync surfaces any error from the mapping change
        // made in key_for.
        if (int code = trap.sync_and_check()) return error("Failed to lend a key: " + x11_error_text(d, code));
        return Keystroke{kNewMappingSettles};
    }
    X11ErrorTrap trap(*conn_);
    bool ok = true;
    // The order is Shift down, key down, key up, Shift up.
    if (key.shift) ok = XTestFakeKeyEvent(d, shift, True, CurrentTime);
    ok = ok && XTestFakeKeyEvent(d, key.code, True, CurrentTime);
    // The up events are sent even when a down event failed, because the call comes before `&& ok`.
    // This way no key is left held.
    ok = XTestFakeKeyEvent(d, key.code, False, CurrentTime) && ok;
    if (key.shift) ok = XTestFakeKeyEvent(d, shift, False, CurrentTime) && ok;
    // A single error message covers any failed event.
    if (!ok) return error("Failed to create key down event");
    if (int code = trap.sync_and_check()) return error("Failed to post key event: " + x11_error_text(d, code));
    return Keystroke{};
}

void XTestKeyboard::end_typing() {
    // Calling end_typing without having typed anything does nothing.
    if (!typing_) return;
    typing_->give_back();
    typing_.reset();
    // XSync makes the server apply the returned keys and restored Caps Lock before end_typing
    // returns.
    XSync(conn_->display(), False);
}

}  // namespace orvik::platform::linux_x11
