// Which Wayland desktop the program runs on, for the pieces only one desktop
// offers (Sway's IPC, KWin's scripts and kglobalaccel, GNOME's settings).
#pragma once

#include <string>
#include <string_view>

namespace orvik {

enum class WaylandDesktop { Sway, Kde, Gnome, Other };

// From XDG_CURRENT_DESKTOP (a colon-separated list, "KDE", "ubuntu:GNOME"),
// whether Sway's IPC socket is set, and whether KWin answers on the session
// bus (a Plasma session started without the variable).
WaylandDesktop wayland_desktop(std::string_view current_desktop, bool sway_socket, bool kwin_on_bus);
// Whether the list names Sway.
bool names_sway(std::string_view current_desktop);

}  // namespace orvik

namespace orvik {

// This session's, from its environment and session bus.
WaylandDesktop current_wayland_desktop();
// The session's own name for its desktop, or "this Wayland desktop".
std::string current_desktop_name();
// A Sway session, by its name, whose IPC socket the program was not given.
bool sway_session_without_socket();

}  // namespace orvik
