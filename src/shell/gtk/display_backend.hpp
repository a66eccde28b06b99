// Which desktop protocol the program runs on: the one whose display GDK
// opened. ORVIK_BACKEND=x11|wayland chooses it before GDK opens one.
#pragma once

#include <string>

namespace orvik::gtk {

enum class DisplayBackend { X11, Wayland };

// Before gtk_init: turns ORVIK_BACKEND into GDK's own choice, over any
// GDK_BACKEND. Answers a warning to show when the value is unknown.
std::string apply_backend_override();

// After gtk_init: the protocol of the display GDK opened.
DisplayBackend opened_display_backend();

}  // namespace orvik::gtk
