"""A window with one password field holding "hunter2secret", focused with its text
selected, in the toolkit named first (gtk4 or qt); every change of the field's
text is written to the file named second. Run with Debian's interpreter."""

import sys

TEXT = "hunter2secret"


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def gtk4(path):
    import gi
    gi.require_version("Gtk", "4.0")
    from gi.repository import Gtk

    def activate(app):
        window = Gtk.ApplicationWindow(application=app, title="Password GTK 4")
        window.set_default_size(420, 120)
        entry = Gtk.PasswordEntry()
        entry.set_text(TEXT)
        entry.connect("changed", lambda e: write(path, e.get_text()))
        window.set_child(entry)
        window.present()
        entry.grab_focus()
        entry.select_region(0, -1)

    app = Gtk.Application(application_id="ai.orvik.PasswordGtk4")
    app.connect("activate", activate)
    app.run([])


def qt(path):
    from PyQt5.QtWidgets import QApplication, QLineEdit
    app = QApplication(["password-qt"])
    field = QLineEdit()
    field.setWindowTitle("Password Qt")
    field.setEchoMode(QLineEdit.Password)
    field.setText(TEXT)
    field.textChanged.connect(lambda t: write(path, t))
    field.resize(420, 60)
    field.show()
    field.setFocus()
    field.selectAll()
    app.exec_()


if __name__ == "__main__":
    {"gtk4": gtk4, "qt": qt}[sys.argv[1]](sys.argv[2])
