/*
 * Turns ORVIK_BACKEND into GDK_BACKEND before GTK starts, and later reports which protocol GDK's
 * default display speaks.
 */
#include "shell/gtk/display_backend.hpp"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cstdlib>
#include <string_view>

namespace orvik::gtk {

std::string apply_backend_override() {
    const char* wanted = std::getenv("ORVIK_BACKEND");
    if (!wanted || !*wanted) return {};
    const std::string_view w(wanted);
    // The match is case sensitive: "X11" is rejected with a warning and GDK_BACKEND is left as it
    // was.
    if (w != "x11" && w != "wayland") return "ORVIK_BACKEND=" + std::string(w) + " is not x11 or wayland; ignored";
    setenv("GDK_BACKEND", wanted, 1);
    return {};
}

DisplayBackend opened_display_backend() {
#ifdef GDK_WINDOWING_WAYLAND
    if (GdkDisplay* d = gdk_display_get_default(); d && GDK_IS_WAYLAND_DISPLAY(d)) return DisplayBackend::Wayland;
#endif
    // Without Wayland support built in, or without a default display, the answer is X11.
    return DisplayBackend::X11;
}

}  // namespace orvik::gtk
