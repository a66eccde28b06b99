"""Holds the Secret Service's bus name without serving it, as a keyring that
is still starting does: every call to it fails. With `--delay SECONDS` each
call to the service fails only after that long, as a keyring that hangs (a
prompt nobody answers, a stuck daemon) does. Prints "ready" once the name is
owned and runs until it is terminated."""

import argparse
import signal
import sys

from gi.repository import Gio, GLib

parser = argparse.ArgumentParser()
parser.add_argument("--delay", type=float, default=0.0)
delay = parser.parse_args().delay

SERVICE = Gio.DBusNodeInfo.new_for_xml("""
<node><interface name="org.freedesktop.Secret.Service">
  <method name="OpenSession"><arg direction="in" type="s"/><arg direction="in" type="v"/>
    <arg direction="out" type="v"/><arg direction="out" type="o"/></method>
  <method name="SearchItems"><arg direction="in" type="a{ss}"/>
    <arg direction="out" type="ao"/><arg direction="out" type="ao"/></method>
  <method name="ReadAlias"><arg direction="in" type="s"/><arg direction="out" type="o"/></method>
  <method name="Unlock"><arg direction="in" type="ao"/>
    <arg direction="out" type="ao"/><arg direction="out" type="o"/></method>
</interface></node>""").interfaces[0]

loop = GLib.MainLoop()


def fail_late(connection, sender, path, interface, method, params, invocation):
    def fail():
        invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "the keyring hangs")
        return False
    GLib.timeout_add(int(delay * 1000), fail)


def acquired(*_):
    print("ready", flush=True)


def lost(*_):
    print("name taken by another owner", file=sys.stderr, flush=True)
    loop.quit()


def bus_acquired(connection, *_):
    if delay > 0:
        connection.register_object("/org/freedesktop/secrets", SERVICE, fail_late, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE, bus_acquired, acquired,
                 lost)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
loop.run()
