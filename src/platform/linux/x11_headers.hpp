// Every Xlib header the backend uses, included once. Xlib defines `Status` as
// a macro, which would rewrite orvik::Status; it is removed after the last
// X header, so no X header may be included anywhere but here.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#undef Status
