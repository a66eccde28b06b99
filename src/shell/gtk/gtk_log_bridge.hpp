#pragma once

#include "shell/log.hpp"

namespace orvik::gtk {
// GLib, GTK and WebKit records go to the shell's log.
void route_glib_log_to(shell::Log& log);
}  // namespace orvik::gtk
