"""Reads and clicks the program's tray icon over the session bus, as a desktop
panel does: a StatusNotifierWatcher of our own (sni_watcher.py) learns the
item; its properties and its com.canonical.dbusmenu menu are read with gdbus."""

import os
import subprocess
import threading

from gi.repository import GLib

import orvik_harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's interpreter, whatever python3 runs the tests: the watcher needs its GObject bindings.
SYSTEM_PYTHON = "/usr/bin/python3"


class Watcher(h.ChildProcess):
    """The fake watcher process; `items` fills with (bus name, object path) as items register."""

    def __init__(self):
        self.items = []

    def start(self):
        self.process = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "sni_watcher.py")],
                                        stdout=subprocess.PIPE, text=True)
        ready = threading.Event()
        stream = self.process.stdout

        def read():
            with stream:
                for line in stream:
                    if line.strip() == "ready":
                        ready.set()
                    elif line.startswith("registered "):
                        _, name, path = line.split()
                        self.items.append((name, path))

        threading.Thread(target=read, daemon=True).start()
        if not ready.wait(10):
            raise AssertionError("the StatusNotifierWatcher did not get its name")
        return self


    def wait_item(self, timeout=20):
        name, path = h.wait_for(lambda: self.items and self.items[-1], timeout=timeout, what="a tray item to register")
        return TrayItem(name, path)


def gdbus_call(dest, path, method, *args, type_string=None):
    out = subprocess.run(["gdbus", "call", "--session", "--dest", dest, "--object-path", path,
                          "--method", method, "--", *args], capture_output=True, text=True, timeout=10)
    if out.returncode != 0:
        raise AssertionError(f"gdbus {method} failed: {out.stderr.strip()}")
    vtype = GLib.VariantType.new(type_string) if type_string else None
    return GLib.Variant.parse(vtype, out.stdout.strip(), None, None).unpack()


class TrayItem:
    def __init__(self, name, path):
        self.name, self.path = name, path

    def prop(self, name):
        (value,) = gdbus_call(self.name, self.path, "org.freedesktop.DBus.Properties.Get",
                              "org.kde.StatusNotifierItem", name)
        return value

    def menu_path(self):
        return self.prop("Menu")

    def raw_layout(self):
        _, root = gdbus_call(self.name, self.menu_path(), "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]",
                             type_string="(u(ia{sv}av))")
        return root

    def entries(self):
        """The top-level entries as (id, text, enabled); separators as (id, "---", False)."""
        _, _, children = self.raw_layout()
        out = []
        for item_id, props, _ in children:
            if not props.get("visible", True):
                continue
            if props.get("type") == "separator":
                out.append((item_id, "---", False))
            else:
                out.append((item_id, props.get("label"), props.get("enabled", True)))
        return out

    def menu(self):
        """The entries without their ids, as a user sees them."""
        return [(text, enabled) for _, text, enabled in self.entries()]

    def click(self, text):
        ids = [item_id for item_id, label, _ in self.entries() if label == text]
        if not ids:
            raise AssertionError(f"no tray entry {text!r} in {self.menu()}")
        gdbus_call(self.name, self.menu_path(), "com.canonical.dbusmenu.Event", str(ids[0]), "clicked", "<0>", "0")
