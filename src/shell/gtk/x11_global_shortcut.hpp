// The summon shortcut on X11: Ctrl+J grabbed on the root window, whatever
// the state of Caps Lock and Num Lock. The key is the one at J's place on a
// US keyboard, whatever layout or group is active, and it is grabbed again
// whenever the keyboard mapping changes.
#pragma once

#include <gdk/gdk.h>

#include "shell/application.hpp"

namespace orvik::gtk {

class X11GlobalShortcut {
public:
    X11GlobalShortcut() = default;
    ~X11GlobalShortcut();
    X11GlobalShortcut(const X11GlobalShortcut&) = delete;
    X11GlobalShortcut& operator=(const X11GlobalShortcut&) = delete;

    // Fails when another client already holds the key combination.
    Status grab(const shell::Shortcut& shortcut, shell::ShortcutHandler handler);

private:
    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
    static void keys_changed(GdkKeymap*, gpointer self);
    Status grab_keys();
    void ungrab_keys();
    void regrab();

    shell::Shortcut shortcut_;
    shell::ShortcutHandler handler_;
    int keycode_ = 0;
    unsigned int modifiers_ = 0;
    unsigned int ignored_ = 0;  // Lock | NumLock
    bool grabbed_ = false;
    bool watching_ = false;
    gulong keys_changed_id_ = 0;
    bool down_ = false;
};

}  // namespace orvik::gtk
