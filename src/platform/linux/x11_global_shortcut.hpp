// The summon shortcut as a passive key grab on the root window, on a
// connection of its own whose events are read on the default GLib main
// context. The grab covers the Lock and NumLock variants of the modifiers.
#pragma once

#include "platform/linux/x11_headers.hpp"
#include <glib.h>

#include <functional>
#include <memory>

#include "base/result.hpp"
#include "shell/global_shortcut.hpp"

namespace orvik::platform::linux_x11 {

class X11GlobalShortcut {
public:
    using Handler = std::function<void(const shell::ShortcutEvent&)>;

    // Fails when the display cannot be opened, the key does not exist or
    // another client already holds the combination.
    static Result<std::unique_ptr<X11GlobalShortcut>> grab(shell::Shortcut shortcut, Handler handler);
    ~X11GlobalShortcut();
    X11GlobalShortcut(const X11GlobalShortcut&) = delete;
    X11GlobalShortcut& operator=(const X11GlobalShortcut&) = delete;

private:
    X11GlobalShortcut(Display* d, shell::Shortcut s, Handler h);
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);
    void dispatch_pending();
    void ungrab();

    Display* display_;
    shell::Shortcut shortcut_;
    Handler handler_;
    KeyCode keycode_ = 0;
    unsigned int modifiers_ = 0;
    unsigned int numlock_ = 0;
    guint source_ = 0;
    bool down_ = false;
};

}  // namespace orvik::platform::linux_x11
