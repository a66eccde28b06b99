"""PNG snapshots of the X screen (or one window) for looking at what the tests
saw; Xlib through ctypes, so no image tool is needed."""

import ctypes
import ctypes.util
import os
import struct
import zlib

_x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDestroyImage = None  # a macro in Xlib; the image's own destroy function is called instead


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def _png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def save(name, x=0, y=0, width=1920, height=1080):
    """Writes the screen area as $ORVIK_SCREENSHOTS/name.png when that folder is set; answers the path."""
    folder = os.environ.get("ORVIK_SCREENSHOTS")
    if not folder:
        return None
    display = _x11.XOpenDisplay(None)
    try:
        image_p = _x11.XGetImage(display, _x11.XDefaultRootWindow(display), x, y, width, height, 0xFFFFFFFF, 2)
        image = _XImage.from_address(image_p)
        data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
        rows = []
        for r in range(image.height):
            line = data[r * image.bytes_per_line:r * image.bytes_per_line + image.width * 4]
            rgb = bytearray(image.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(rgb))
    finally:
        _x11.XCloseDisplay(display)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    with open(path, "wb") as f:
        f.write(_png(image.width, image.height, rows))
    return path
