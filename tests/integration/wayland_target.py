"""A GTK 3 text view as a native Wayland app, for the Wayland tier (the X11
fixture is X11-only). Run by Debian's interpreter (its GObject bindings).
Prints "ready PID"; then reads commands on stdin, one per line:
  select START END   selects characters START..END of the text view
  text               answers the text view's text
  rect               answers the selection's start "x y width height" in the
                     window's own coordinates (the surface's)
Each answers "ok[ VALUE]"."""

import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

TEXT = "First line of the target\nSecond line\n"


def main():
    GLib.set_prgname(sys.argv[1] if len(sys.argv) > 1 else "OrvikWaylandTarget")
    window = Gtk.Window(title="Orvik Wayland target")
    # Where the compositor does not tile it (KWin, mutter), a window of an editor's size.
    window.set_default_size(900, 600)
    view = Gtk.TextView()
    # Room above the text for the panel, which shows above a selection where it fits.
    view.set_top_margin(300)
    view.get_buffer().set_text(TEXT)
    window.add(view)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    view.grab_focus()

    def answer(line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    def on_stdin(channel, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        words = line.split()
        buf = view.get_buffer()
        if words[:1] == ["select"]:
            buf.select_range(buf.get_iter_at_offset(int(words[1])), buf.get_iter_at_offset(int(words[2])))
            answer("ok")
        elif words[:1] == ["rect"]:
            start = buf.get_selection_bounds()[0]
            loc = view.get_iter_location(start)
            wx, wy = view.buffer_to_window_coords(Gtk.TextWindowType.WIDGET, loc.x, loc.y)
            x, y = view.translate_coordinates(window, wx, wy)
            answer(f"ok {x} {y} {loc.width} {loc.height}")
        elif words[:1] == ["text"]:
            answer("ok " + buf.get_text(buf.get_start_iter(), buf.get_end_iter(), False).replace("\n", "\\n"))
        else:
            answer("error unknown command")
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                      on_stdin)
    GLib.idle_add(lambda: answer(f"ready {os.getpid()}") and False)
    Gtk.main()


if __name__ == "__main__":
    main()
