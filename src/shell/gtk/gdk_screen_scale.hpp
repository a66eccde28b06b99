// The scale GTK draws at: GDK_SCALE when set, else the desktop's XSETTINGS
// (Gdk/WindowScalingFactor), followed as it changes. One value for the
// whole X screen.
#pragma once

namespace orvik::gtk {

// Physical pixels per logical point; 1 without a display.
int gdk_screen_scale();

}  // namespace orvik::gtk
