#include "shell/gtk/layer_surface.hpp"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <fmt/format.h>

namespace orvik::gtk {

std::unique_ptr<LayerSurface> LayerSurface::attach(GtkWindow* window, const char* name_space) {
    if (!gtk_layer_is_supported() || gtk_widget_get_realized(GTK_WIDGET(window))) return nullptr;
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, name_space);
    // Above ordinary and fullscreen windows, as the panel is on X11.
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
    gtk_layer_set_exclusive_zone(window, -1);
    // On demand: typed into while shown, and a click on another window takes
    // the keyboard away (the panel's focus-loss hide). Older compositors know
    // only exclusive keyboard focus.
    gtk_layer_set_keyboard_mode(window, gtk_layer_get_protocol_version() >= 4 ? GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND
                                                                               : GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
    return std::unique_ptr<LayerSurface>(new LayerSurface(window));
}

Status LayerSurface::move_to(int x, int y) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    if (!monitor) return Error{fmt::format("no output holds the point {}, {}", x, y)};
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    gtk_layer_set_monitor(window_, monitor);
    gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_LEFT, x - area.x);
    gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_TOP, y - area.y);
    return {};
}

void LayerSurface::center() {
    gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_LEFT, FALSE);
    gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_TOP, FALSE);
    gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_LEFT, 0);
    gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_TOP, 0);
}

}  // namespace orvik::gtk
