#include "platform/wayland/virtual_keyboard.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/handle.hpp"
#include "base/unique_fd.hpp"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace orvik::platform::wayland {
namespace {

constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;
// Wayland key codes are evdev's; xkb's are 8 higher.
constexpr std::uint32_t kEvdevOffset = 8;

std::uint32_t now_ms() {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The key that gives `sym` on its first level in `layout`; 0 when none does.
xkb_keycode_t keycode_of(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_keysym_t sym) {
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k) {
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(keymap, k, layout, 0, &syms);
        for (int i = 0; i < n; ++i)
            if (syms[i] == sym) return k;
    }
    return 0;
}

}  // namespace

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::create(WaylandConnection& connection,
                                                         std::function<std::uint32_t()> active_layout) {
    if (!connection.seat()) return nullptr;
    auto* manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        connection.bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
    if (!manager) return nullptr;
    return std::unique_ptr<VirtualKeyboard>(new VirtualKeyboard(connection, manager, std::move(active_layout)));
}

VirtualKeyboard::~VirtualKeyboard() {
    if (keyboard_) zwp_virtual_keyboard_v1_destroy(keyboard_);
    // The manager has no destructor request of its own.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
    conn_.flush();
}

// The keyboard is made at the first chord: until then the seat keeps the
// user's own keyboard and keymap untouched.
Status VirtualKeyboard::ready() {
    if (keyboard_) return {};
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context_) return error("Failed to create event source");
    // Null names: the rules, model, layout, variant and options the user's
    // environment gives (XKB_DEFAULT_*), as the compositor reads them.
    keymap_ = xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap_) return error("Failed to create event source");
    Handle<char, free> text(xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1));
    if (!text) return error("Failed to create event source");
    const std::size_t size = std::strlen(text.get()) + 1;
    UniqueFd fd(memfd_create("orvik-keymap", MFD_CLOEXEC));
    if (!fd || ::write(fd.get(), text.get(), size) != static_cast<ssize_t>(size)) return error("Failed to create event source");
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, conn_.seat());
    zwp_virtual_keyboard_v1_keymap(keyboard_, XKB_KEYMAP_FORMAT_TEXT_V1, fd.get(), static_cast<std::uint32_t>(size));
    conn_.roundtrip();
    return {};
}

Status VirtualKeyboard::post_chord(const KeyChord& chord) {
    if (Status s = ready(); !s) return s;
    const std::uint32_t layout_count = xkb_keymap_num_layouts(keymap_);
    std::uint32_t layout = active_layout_ ? active_layout_() : 0;
    if (layout >= layout_count) layout = 0;

    std::vector<xkb_keycode_t> keys;
    for (auto [wanted, sym] : {std::pair{chord.control, XKB_KEY_Control_L}, std::pair{chord.shift, XKB_KEY_Shift_L},
                               std::pair{chord.alt, XKB_KEY_Alt_L}, std::pair{chord.super, XKB_KEY_Super_L}}) {
        if (!wanted) continue;
        const xkb_keycode_t k = keycode_of(keymap_, layout, sym);
        if (!k) return error("Failed to create key down event");
        keys.push_back(k);
    }
    const xkb_keysym_t sym = xkb_keysym_from_name(chord.key.c_str(), XKB_KEYSYM_NO_FLAGS);
    const xkb_keycode_t key = sym == XKB_KEY_NoSymbol ? 0 : keycode_of(keymap_, layout, sym);
    if (!key) return error("Failed to create key down event");
    keys.push_back(key);

    // The modifiers travel as state as well as keys: the compositor hands
    // the app the state this keyboard's own keymap gives.
    Handle<xkb_state, xkb_state_unref> state(xkb_state_new(keymap_));
    if (!state) return error("Failed to create event source");
    auto send_state = [&] {
        zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED), layout);
    };
    send_state();
    for (xkb_keycode_t k : keys) {
        zwp_virtual_keyboard_v1_key(keyboard_, now_ms(), k - kEvdevOffset, kPressed);
        xkb_state_update_key(state.get(), k, XKB_KEY_DOWN);
        send_state();
    }
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
        zwp_virtual_keyboard_v1_key(keyboard_, now_ms(), *k - kEvdevOffset, kReleased);
        xkb_state_update_key(state.get(), *k, XKB_KEY_UP);
        send_state();
    }
    conn_.roundtrip();
    if (wl_display_get_error(conn_.display())) return error("Failed to create key up event");
    return {};
}

}  // namespace orvik::platform::wayland
