// Key chords through the compositor's virtual-keyboard protocol, with a full
// keymap of the user's layout (xkbcommon's, from the same names the
// compositor reads: XKB_DEFAULT_* or its defaults). A minimal keymap of just
// the chord's keys reaches the app, but GTK's key bindings ignore it.
#pragma once

#include <functional>
#include <memory>

#include "platform/keyboard.hpp"
#include "platform/wayland/wayland_connection.hpp"

struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;
struct xkb_context;
struct xkb_keymap;

namespace orvik::platform::wayland {

class VirtualKeyboard final : public Keyboard {
public:
    // `active_layout` names the layout the user types in now (0 when unknown).
    // Null when the compositor offers no virtual keyboard.
    static std::unique_ptr<VirtualKeyboard> create(WaylandConnection& connection,
                                                   std::function<std::uint32_t()> active_layout = {});
    ~VirtualKeyboard() override;

    Status post_chord(const KeyChord& chord) override;
    // A client sees the keys only of its own focused surface.
    bool keys_held() override { return false; }

private:
    VirtualKeyboard(WaylandConnection& connection, zwp_virtual_keyboard_manager_v1* manager,
                    std::function<std::uint32_t()> active_layout)
        : conn_(connection), manager_(manager), active_layout_(std::move(active_layout)) {}
    Status ready();

    WaylandConnection& conn_;
    zwp_virtual_keyboard_manager_v1* manager_;
    std::function<std::uint32_t()> active_layout_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
};

}  // namespace orvik::platform::wayland
