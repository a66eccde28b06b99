/*
 * Checks, case by case, how wayland_desktop picks a desktop from the session's desktop names,
 * whether a Sway socket is present and whether KWin answers on the bus. A Sway socket wins over
 * any name. Names match whole colon-separated entries without regard to case. KWin on the bus
 * gives KDE only when the names say nothing.
 */
#include "main/wayland_desktop.hpp"

#include <gtest/gtest.h>

namespace orvik {
namespace {

TEST(WaylandDesktop, ComesFromTheSessionsNamesThenFromKWinOnTheBus) {
    // One row per input combination: the desktop-names string as the session sets it, whether a
    // Sway socket was found, whether KWin was found on the bus, and the expected result.
    struct Case {
        const char* current;
        bool sway;
        bool kwin;
        WaylandDesktop want;
    } cases[] = {
        {"KDE", false, false, WaylandDesktop::Kde},
        {"kde", false, false, WaylandDesktop::Kde},
        {"ubuntu:GNOME", false, false, WaylandDesktop::Gnome},
        {"GNOME-Classic:GNOME", false, false, WaylandDesktop::Gnome},
        {"sway", true, false, WaylandDesktop::Sway},
        {"KDE", true, false, WaylandDesktop::Sway},  // Sway's socket is what the program talks to
        {"", false, true, WaylandDesktop::Kde},      // Plasma started without the variable
        {"Elsewhere", false, false, WaylandDesktop::Other},
        {"KDEish:GNOMEX", false, false, WaylandDesktop::Other},  // whole names only
        {"", false, false, WaylandDesktop::Other},
    };
    // The inputs are streamed after a failure so the failing row can be told apart in the table.
    for (const Case& c : cases)
        EXPECT_EQ(wayland_desktop(c.current, c.sway, c.kwin), c.want) << c.current << " " << c.sway << " " << c.kwin;
}

}  // namespace
}  // namespace orvik
