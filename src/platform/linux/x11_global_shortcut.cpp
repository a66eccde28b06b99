#include "platform/linux/x11_global_shortcut.hpp"

#include "platform/linux/x11_headers.hpp"
#include <glib-unix.h>

#include <cctype>
#include <string>

namespace orvik::platform::linux_x11 {
namespace {

int g_grab_error = 0;

int note_grab_error(Display*, XErrorEvent* e) {
    if (!g_grab_error) g_grab_error = e->error_code;
    return 0;
}

unsigned int numlock_mask(Display* d) {
    KeyCode numlock = XKeysymToKeycode(d, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(d);
    unsigned int mask = 0;
    if (map && numlock) {
        for (int m = 0; m < 8 && !mask; ++m)
            for (int i = 0; i < map->max_keypermod; ++i)
                if (map->modifiermap[m * map->max_keypermod + i] == numlock) mask = 1u << m;
    }
    if (map) XFreeModifiermap(map);
    return mask;
}

}  // namespace

Result<std::unique_ptr<X11GlobalShortcut>> X11GlobalShortcut::grab(shell::Shortcut shortcut, Handler handler) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return error("Cannot open the X display to register the shortcut");
    std::unique_ptr<X11GlobalShortcut> s(new X11GlobalShortcut(d, shortcut, std::move(handler)));

    const std::string key(1, char(std::tolower(static_cast<unsigned char>(shortcut.key))));
    KeySym sym = XStringToKeysym(key.c_str());
    s->keycode_ = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!s->keycode_) return error("The key " + key + " does not exist on this keyboard");
    s->modifiers_ = ControlMask;  // Command on macOS is Control here
    s->numlock_ = numlock_mask(d);

    // BadAccess here means another client holds the combination; this
    // connection's errors go nowhere else, so a plain handler swap is enough.
    XSync(d, False);
    g_grab_error = 0;
    XErrorHandler previous = XSetErrorHandler(note_grab_error);
    for (unsigned int extra : {0u, unsigned(LockMask), s->numlock_, unsigned(LockMask) | s->numlock_})
        XGrabKey(d, s->keycode_, s->modifiers_ | extra, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    XSetErrorHandler(previous);
    if (g_grab_error) {
        s->ungrab();
        return error(g_grab_error == BadAccess ? "Control+" + std::string(1, shortcut.key) +
                                                     " is already taken by another application"
                                               : "Failed to grab the shortcut key");
    }

    // Holding the key sends repeated presses without releases.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    s->source_ = g_unix_fd_add(ConnectionNumber(d), G_IO_IN, &X11GlobalShortcut::on_readable, s.get());
    return s;
}

X11GlobalShortcut::X11GlobalShortcut(Display* d, shell::Shortcut s, Handler h)
    : display_(d), shortcut_(s), handler_(std::move(h)) {}

X11GlobalShortcut::~X11GlobalShortcut() {
    if (source_) g_source_remove(source_);
    ungrab();
    XCloseDisplay(display_);
}

void X11GlobalShortcut::ungrab() {
    if (!keycode_) return;
    for (unsigned int extra : {0u, unsigned(LockMask), numlock_, unsigned(LockMask) | numlock_})
        XUngrabKey(display_, keycode_, modifiers_ | extra, DefaultRootWindow(display_));
    XSync(display_, False);
}

gboolean X11GlobalShortcut::on_readable(gint, GIOCondition, gpointer self) {
    static_cast<X11GlobalShortcut*>(self)->dispatch_pending();
    return G_SOURCE_CONTINUE;
}

void X11GlobalShortcut::dispatch_pending() {
    while (XPending(display_)) {
        XEvent ev;
        XNextEvent(display_, &ev);
        if ((ev.type != KeyPress && ev.type != KeyRelease) || ev.xkey.keycode != keycode_) continue;
        const bool press = ev.type == KeyPress;
        if (press == down_) continue;  // an auto-repeated press
        down_ = press;
        handler_(shell::ShortcutEvent{shortcut_, press ? shell::KeyState::Pressed : shell::KeyState::Released});
    }
}

}  // namespace orvik::platform::linux_x11
