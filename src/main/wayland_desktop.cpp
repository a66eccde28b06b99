/*
 * Picks the Wayland desktop from XDG_CURRENT_DESKTOP's colon-separated names, compared without
 * case. A Sway socket wins over any name, and a KWin answer on the bus counts only when no name
 * matched.
 */
#include "main/wayland_desktop.hpp"

#include "base/ascii_lower.hpp"

namespace orvik {
namespace {

// Walks the list in place. For "ubuntu:GNOME" it tests "ubuntu", then "GNOME", which matches
// "gnome".
bool lists(std::string_view desktops, std::string_view name) {
    while (!desktops.empty()) {
        const auto colon = desktops.find(':');
        const std::string_view one = desktops.substr(0, colon);
        if (ascii_lower(one) == ascii_lower(name)) return true;
        if (colon == std::string_view::npos) break;
        desktops.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

WaylandDesktop wayland_desktop(std::string_view current_desktop, bool sway_socket, bool kwin_on_bus) {
    if (sway_socket) return WaylandDesktop::Sway;
    if (lists(current_desktop, "KDE")) return WaylandDesktop::Kde;
    if (lists(current_desktop, "GNOME")) return WaylandDesktop::Gnome;
    if (kwin_on_bus) return WaylandDesktop::Kde;
    return WaylandDesktop::Other;
}

bool names_sway(std::string_view current_desktop) { return lists(current_desktop, "sway"); }

}  // namespace orvik
