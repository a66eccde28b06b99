"""Holds the Secret Service's bus name without serving it, as a keyring that
is still starting does: every call to it fails. Prints "ready" once the name
is owned and runs until it is terminated."""

import signal
import sys

from gi.repository import Gio, GLib

loop = GLib.MainLoop()


def acquired(*_):
    print("ready", flush=True)


def lost(*_):
    print("name taken by another owner", file=sys.stderr, flush=True)
    loop.quit()


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE, None, acquired, lost)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
loop.run()
