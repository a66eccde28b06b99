#include "shell/gtk/x11_global_shortcut.hpp"

#include "shell/gtk/glib_guard.hpp"

#include <fmt/format.h>

#include "shell/gtk/x11_includes.hpp"

namespace orvik::gtk {
namespace {

Display* x_display() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d || !GDK_IS_X11_DISPLAY(d)) return nullptr;
    return GDK_DISPLAY_XDISPLAY(d);
}

unsigned int num_lock_mask(Display* dpy) {
    unsigned int mask = 0;
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (!map) return 0;
    const KeyCode num = XKeysymToKeycode(dpy, XK_Num_Lock);
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (num != 0 && map->modifiermap[m * map->max_keypermod + k] == num) mask = 1u << m;
    XFreeModifiermap(map);
    return mask;
}

}  // namespace

X11GlobalShortcut::~X11GlobalShortcut() { ungrab(); }

Status X11GlobalShortcut::grab(const shell::Shortcut& shortcut, shell::ShortcutHandler handler) {
    Display* dpy = x_display();
    if (!dpy) return Error{"global shortcuts need an X11 display"};
    const KeySym sym = XStringToKeysym(std::string(1, static_cast<char>(shortcut.key - 'A' + 'a')).c_str());
    keycode_ = XKeysymToKeycode(dpy, sym);
    if (keycode_ == 0) return Error{fmt::format("no key for {}", shortcut.key)};
    modifiers_ = ControlMask;
    const unsigned int num = num_lock_mask(dpy);
    ignored_ = LockMask | num;

    GdkDisplay* gdpy = gdk_display_get_default();
    const Window root = DefaultRootWindow(dpy);
    gdk_x11_display_error_trap_push(gdpy);
    for (unsigned int extra : {0u, static_cast<unsigned int>(LockMask), num, LockMask | num})
        XGrabKey(dpy, keycode_, modifiers_ | extra, root, 0, GrabModeAsync, GrabModeAsync);
    XSync(dpy, 0);
    if (int err = gdk_x11_display_error_trap_pop(gdpy); err != 0) {
        gdk_x11_display_error_trap_push(gdpy);
        for (unsigned int extra : {0u, static_cast<unsigned int>(LockMask), num, LockMask | num})
            XUngrabKey(dpy, keycode_, modifiers_ | extra, root);
        XSync(dpy, 0);
        gdk_x11_display_error_trap_pop_ignored(gdpy);
        if (err == BadAccess) return Error{"the shortcut Ctrl+J is already registered by another application"};
        return Error{fmt::format("cannot register the shortcut Ctrl+J (X error {})", err)};
    }
    // Holding the key must not toggle the panel on every auto-repeat.
    XkbSetDetectableAutoRepeat(dpy, 1, nullptr);
    shortcut_ = shortcut;
    handler_ = std::move(handler);
    grabbed_ = true;
    gdk_window_add_filter(nullptr, &X11GlobalShortcut::filter, this);
    return {};
}

void X11GlobalShortcut::ungrab() {
    if (!grabbed_) return;
    gdk_window_remove_filter(nullptr, &X11GlobalShortcut::filter, this);
    if (Display* dpy = x_display()) {
        const Window root = DefaultRootWindow(dpy);
        for (unsigned int extra : {0u, static_cast<unsigned int>(LockMask), ignored_ & ~LockMask, ignored_})
            XUngrabKey(dpy, keycode_, modifiers_ | extra, root);
    }
    grabbed_ = false;
}

GdkFilterReturn X11GlobalShortcut::filter(GdkXEvent* xevent, GdkEvent*, gpointer p) {
    auto* self = static_cast<X11GlobalShortcut*>(p);
    auto* ev = static_cast<XEvent*>(xevent);
    if (ev->type != KeyPress && ev->type != KeyRelease) return GDK_FILTER_CONTINUE;
    if (static_cast<int>(ev->xkey.keycode) != self->keycode_) return GDK_FILTER_CONTINUE;
    const unsigned int state = ev->xkey.state & ~self->ignored_ & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    if (ev->type == KeyPress) {
        if (state != self->modifiers_ || self->down_) return GDK_FILTER_CONTINUE;
        self->down_ = true;
        guarded("the shortcut handler", [&] { self->handler_(shell::ShortcutEvent{self->shortcut_, shell::KeyState::Pressed}); });
        return GDK_FILTER_REMOVE;
    }
    if (!self->down_) return GDK_FILTER_CONTINUE;
    self->down_ = false;
    guarded("the shortcut handler", [&] { self->handler_(shell::ShortcutEvent{self->shortcut_, shell::KeyState::Released}); });
    return GDK_FILTER_REMOVE;
}

}  // namespace orvik::gtk
