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
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_int]
_x11.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong]
_x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XStringToKeysym.restype = ctypes.c_ulong

CONTROL_MASK = 1 << 2
MOD1_MASK = 1 << 3  # Alt
SPARE_KEYCODE = 255  # no key of the us layout sits here
_errors = []


@_ERROR_HANDLER
def _record_error(_dpy, _event):
    _errors.append(1)
    return 0


_x11.XSetErrorHandler(_record_error)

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

    def try_grab(self, keycode, modifiers):
        """Grabs the key combination for a moment; answers whether it was free to take."""
        root = _x11.XDefaultRootWindow(self.dpy)
        _errors.clear()
        _x11.XGrabKey(self.dpy, keycode, modifiers, root, 0, 1, 1)
        _x11.XSync(self.dpy, 0)
        if _errors:
            return False
        _x11.XUngrabKey(self.dpy, keycode, modifiers, root)
        _x11.XSync(self.dpy, 0)
        return True

    def hold_grab(self, keycode, modifiers):
        """Takes the key combination and keeps it until the display closes; answers whether it was free."""
        _errors.clear()
        _x11.XGrabKey(self.dpy, keycode, modifiers, _x11.XDefaultRootWindow(self.dpy), 0, 1, 1)
        _x11.XSync(self.dpy, 0)
        return not _errors

    def remap_spare_key(self, keysym_name):
        """A keyboard mapping change that moves no key anyone uses."""
        keysym = ctypes.c_ulong(_x11.XStringToKeysym(keysym_name.encode()))
        _x11.XChangeKeyboardMapping(self.dpy, SPARE_KEYCODE, 1, ctypes.byref(keysym), 1)
        _x11.XSync(self.dpy, 0)

    def close(self):
        _x11.XCloseDisplay(self.dpy)


def contend_for_key(keycode, modifiers, seconds):
    """Tries to take the key combination over and over, as a competing client would;
    answers how many times it was free."""
    dpy = Display()
    try:
        deadline = time.monotonic() + seconds
        free = 0
        while time.monotonic() < deadline:
            free += dpy.try_grab(keycode, modifiers)
        return free
    finally:
        dpy.close()
