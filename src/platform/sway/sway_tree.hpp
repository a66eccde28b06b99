// The windows in Sway's layout tree (the get_tree answer): the one with the
// keyboard focus and the ones on screen, in the terms the capture reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "platform/geometry.hpp"

namespace orvik::platform::sway {

struct SwayWindow {
    std::int64_t con_id = 0;
    std::int32_t pid = 0;
    // The Wayland app id, else the X11 class of an XWayland window.
    std::string app_name;
    std::string title;
    // The window's content (its surface) on the global layout: the container's
    // rectangle moved by the content's offset inside it (borders, title bar).
    Rect surface;
    bool focused = false;
};

std::optional<SwayWindow> focused_window(const Json& tree);
// Windows on a visible workspace, the focused one first.
std::vector<SwayWindow> visible_windows(const Json& tree);

}  // namespace orvik::platform::sway
