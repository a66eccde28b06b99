// WebKit's sandbox for the web process (bubblewrap plus a D-Bus proxy).
#pragma once

#include <webkit2/webkit2.h>

namespace orvik::gtk {

// Switches the sandbox on when this system can build it; otherwise says why on
// standard error and leaves it off, so the program still starts. Must run
// before the context's first view.
void enable_web_sandbox(WebKitWebContext* context);

}  // namespace orvik::gtk
