// Which Wayland desktop the program runs on, for the pieces only one desktop
// offers (Sway's IPC, KWin's scripts and kglobalaccel, GNOME's settings).
#pragma once

#include <string_view>

namespace orvik {

enum class WaylandDesktop { Sway, Kde, Gnome, Other };

// From XDG_CURRENT_DESKTOP (a colon-separated list, "KDE", "ubuntu:GNOME"),
// whether Sway's IPC socket is set, and whether KWin answers on the session
// bus (a Plasma session started without the variable).
WaylandDesktop wayland_desktop(std::string_view current_desktop, bool sway_socket, bool kwin_on_bus);

}  // namespace orvik

namespace orvik {

// This session's, from its environment and session bus.
WaylandDesktop current_wayland_desktop();

}  // namespace orvik
