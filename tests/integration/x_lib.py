"""Xlib calls the command-line tools do not offer: keys pressed by keycode
through XTest (a place on the keyboard, whatever the active layout makes of
it; xdotool picks keycodes by keysym instead), the keyboard group, and the
owner of a selection."""

import ctypes
import time

CONTROL_L = 37  # evdev keycodes
US_J = 44

_x11 = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XGetSelectionOwner.restype = ctypes.c_ulong
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

XKB_USE_CORE_KBD = 0x100


class Display:
    def __init__(self):
        self.dpy = _x11.XOpenDisplay(None)
        if not self.dpy:
            raise AssertionError("cannot open the X display")

    def chord(self, *keycodes):
        """Presses the keys in order and releases them in reverse."""
        for code in keycodes:
            _xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
            _x11.XSync(self.dpy, 0)
            time.sleep(0.02)
        for code in reversed(keycodes):
            _xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
            _x11.XSync(self.dpy, 0)
            time.sleep(0.02)

    def lock_group(self, group):
        _x11.XkbLockGroup(self.dpy, XKB_USE_CORE_KBD, group)
        _x11.XSync(self.dpy, 0)

    def selection_owner(self, name):
        """The window that owns the selection, or 0."""
        return _x11.XGetSelectionOwner(self.dpy, _x11.XInternAtom(self.dpy, name.encode(), 0))

    def close(self):
        _x11.XCloseDisplay(self.dpy)
