// The summon shortcut on X11 (Ctrl+J, or the user's choice) grabbed on the
// root window, whatever the state of Caps Lock and Num Lock. The key is the one
// at its place on a US keyboard, whatever layout or group is active, and it is grabbed again
// whenever the keyboard mapping changes: the new keys are grabbed before the
// old ones are let go, and a change that leaves them in place keeps the grab
// untouched, so a press during the change is never lost.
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
    // Moves the grab to another combination, taken before the old one is let go.
    Status change(const shell::Shortcut& shortcut);

private:
    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
    static void keys_changed(GdkKeymap*, gpointer self);
    // The key combinations of one grab: the key with its modifiers, and with
    // every state of Caps Lock and Num Lock.
    struct Keys {
        int keycode = 0;
        unsigned int modifiers = 0;  // X modifier mask
        unsigned int num_lock = 0;
        bool operator==(const Keys&) const = default;
        unsigned int variant(int i) const;  // i in 0..3
        bool holds(int keycode, unsigned int combination) const;
    };
    static Result<Keys> current_keys(const shell::Shortcut& shortcut);
    Status grab_keys(const Keys& keys, const shell::Shortcut& shortcut);
    void ungrab_keys(const Keys& keys, const Keys* still_held = nullptr);
    void regrab();

    shell::Shortcut shortcut_;
    shell::ShortcutHandler handler_;
    Keys keys_;
    bool grabbed_ = false;
    bool watching_ = false;
    gulong keys_changed_id_ = 0;
    bool down_ = false;
};

}  // namespace orvik::gtk
