// Xlib headers define macros (Status, Bool, ...) that clash with our names:
// include X11 through here, after everything else.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#undef Status
#undef Bool
