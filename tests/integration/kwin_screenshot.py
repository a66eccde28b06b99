"""KWin's screen through its ScreenShot2 interface on the session bus, for the
KDE tier; run by Debian's interpreter (its GObject bindings). Writes
"WIDTH HEIGHT\n" and then the RGB bytes, row by row, to stdout."""

import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    read, write = os.pipe()
    fds = Gio.UnixFDList.new_from_array([write])
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureScreen",
        GLib.Variant("(sa{sv}h)", ("Virtual-0", {"native-resolution": GLib.Variant("b", True)}, 0)),
        GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, fds, None)
    os.close(write)
    with os.fdopen(read, "rb") as f:
        data = f.read()
    info = reply.unpack()[0]
    w, h, stride = info["width"], info["height"], info["stride"]
    out = bytearray()
    # QImage's 32-bit formats on a little-endian machine: B, G, R, A (or X) bytes.
    for y in range(h):
        row = data[y * stride:y * stride + w * 4]
        rgb = bytearray(w * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        out += rgb
    sys.stdout.buffer.write(f"{w} {h}\n".encode() + bytes(out))


if __name__ == "__main__":
    main()
