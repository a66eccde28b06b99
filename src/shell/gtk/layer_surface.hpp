// A window kept above the others on a Wayland desktop: there no client may
// place or raise its own toplevel, so it becomes a layer surface (wlr
// layer-shell) at exact output coordinates, taking the keyboard while shown.
// On X11, or where the compositor lacks layer-shell, nothing is attached and
// the window stays an ordinary toplevel.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "base/result.hpp"

namespace orvik::gtk {

class LayerSurface {
public:
    // Null when the window cannot be a layer surface here. Must run before the
    // window is realized: a realized window keeps its xdg role.
    static std::unique_ptr<LayerSurface> attach(GtkWindow* window, const char* name_space);

    // Puts the window's top-left corner at the logical point (x, y) of the
    // desktop's layout, on the output that holds it.
    Status move_to(int x, int y);
    // Centred on the output it was last placed on (the compositor's default
    // for an unanchored layer surface).
    void center();

private:
    explicit LayerSurface(GtkWindow* window) : window_(window) {}
    GtkWindow* window_;
};

}  // namespace orvik::gtk
