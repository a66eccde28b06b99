/*
 * Reads the session's environment and feeds it to the pure desktop checks, asking the session bus
 * only when the environment alone decides nothing.
 */
#include <cstdlib>

#include "main/wayland_desktop.hpp"
#include "platform/kde/kwin_scripting.hpp"

namespace orvik {

WaylandDesktop current_wayland_desktop() {
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    const char* sway = std::getenv("SWAYSOCK");
    // The first pass leaves the bus out, so KWin is queried over D-Bus only when neither SWAYSOCK
    // nor the name decided. An empty SWAYSOCK counts as unset.
    const WaylandDesktop by_name = wayland_desktop(current ? current : "", sway && *sway, false);
    if (by_name != WaylandDesktop::Other) return by_name;
    return wayland_desktop(current ? current : "", false, platform::kde::kwin_on_session_bus());
}

std::string current_desktop_name() {
    const char* d = std::getenv("XDG_CURRENT_DESKTOP");
    return d && *d ? d : "this Wayland desktop";
}

bool sway_session_without_socket() {
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    const char* sway = std::getenv("SWAYSOCK");
    // True when Sway is named in XDG_CURRENT_DESKTOP but SWAYSOCK is unset or empty.
    return current && names_sway(current) && !(sway && *sway);
}

}  // namespace orvik
