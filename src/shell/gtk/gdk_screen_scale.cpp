/*
 * Reads the scale of the primary monitor, else of the first monitor, and answers 1 when there is
 * no display or monitor.
 */
#include "shell/gtk/gdk_screen_scale.hpp"

#include <gdk/gdk.h>

namespace orvik::gtk {

int gdk_screen_scale() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return 1;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

}  // namespace orvik::gtk
