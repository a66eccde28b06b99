"""Keys as a user presses them, for the KDE tier: a keyboard from the
desktop's remote-desktop portal (KWin's fake input behind it), the way a
remote-control app types. Run by Debian's interpreter (its GObject bindings).
Prints "ready" once the portal gave a keyboard, then reads chords on stdin,
one per line ("ctrl+j", "h", "Escape"), presses and releases them, and
answers "pressed" after each."""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.RemoteDesktop"
MODIFIERS = {"ctrl": 0xffe3, "shift": 0xffe1, "alt": 0xffe9, "super": 0xffeb}
KEYSYMS = {"escape": 0xff1b, "return": 0xff0d}


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    sender = bus.get_unique_name()[1:].replace(".", "_")
    loop = GLib.MainLoop()
    counter = [0]

    def request(method, args, options):
        counter[0] += 1
        token = f"keys{counter[0]}"
        path = f"{PATH}/request/{sender}/{token}"
        result = {}

        def on_response(_c, _s, _p, _i, _sig, params):
            code, results = params.unpack()
            result["code"], result["results"] = code, results
            loop.quit()
        sub = bus.signal_subscribe(PORTAL, "org.freedesktop.portal.Request", "Response", path, None,
                                   Gio.DBusSignalFlags.NONE, on_response)
        options = dict(options, handle_token=GLib.Variant("s", token))
        bus.call_sync(PORTAL, PATH, IFACE, method, GLib.Variant(args[0], tuple(args[1]) + (options,)),
                      None, Gio.DBusCallFlags.NONE, 10000, None)
        GLib.timeout_add(10000, loop.quit)
        loop.run()
        bus.signal_unsubscribe(sub)
        if result.get("code") != 0:
            raise SystemExit(f"the portal's {method} failed: {result}")
        return result["results"]

    session = request("CreateSession", ("(a{sv})", ()),
                      {"session_handle_token": GLib.Variant("s", "keys")})["session_handle"]
    request("SelectDevices", ("(oa{sv})", (session,)), {"types": GLib.Variant("u", 1)})
    request("Start", ("(osa{sv})", (session, "")), {})
    print("ready", flush=True)
    for line in sys.stdin:
        keys = []
        for part in line.strip().split("+"):
            low = part.lower()
            keys.append(MODIFIERS.get(low) or KEYSYMS.get(low) or ord(part) if len(part) == 1 else
                        MODIFIERS.get(low) or KEYSYMS.get(low))
        for state, order in ((1, keys), (0, list(reversed(keys)))):
            for sym in order:
                bus.call_sync(PORTAL, PATH, IFACE, "NotifyKeyboardKeysym",
                              GLib.Variant("(oa{sv}iu)", (session, {}, sym, state)), None,
                              Gio.DBusCallFlags.NONE, 10000, None)
        print("pressed", flush=True)


if __name__ == "__main__":
    main()
