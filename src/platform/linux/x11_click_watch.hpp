// Where the user last pressed the first mouse button, and when the primary
// selection last changed hands, on an X connection of its own followed from
// the main loop. Some owners (xterm) keep the primary selection after a click
// has cleared its highlight: a press inside the owner's window after it took
// the selection says the text the user sees selected is gone.
#pragma once

#include "platform/linux/x11_connection.hpp"
#include "platform/linux/x11_headers.hpp"

#include <glib.h>

#include <cstddef>
#include <deque>
#include <memory>

namespace orvik::platform::linux_x11 {

class X11ClickWatch {
public:
    // Null when the display cannot be opened or lacks XInput 2 or XFixes.
    static std::unique_ptr<X11ClickWatch> start();
    ~X11ClickWatch();
    X11ClickWatch(const X11ClickWatch&) = delete;
    X11ClickWatch& operator=(const X11ClickWatch&) = delete;

    // Whether the first button went down inside `owner` (or a window within
    // it) after the primary selection was last taken; a selection taken
    // before the watch started counts as taken at its start.
    bool pressed_inside_since_primary_taken(::Window owner);

private:
    struct Press {
        ::Window window;  // the deepest window under the pointer
        Time time;
    };
    X11ClickWatch(std::shared_ptr<X11Connection> connection, int xi_opcode, int fixes_event_base);
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);
    void drain();
    void note_press(Time time);
    bool is_within(::Window window, ::Window ancestor);

    std::shared_ptr<X11Connection> conn_;
    Display* display_;
    int xi_opcode_;
    int fixes_event_base_;
    guint source_ = 0;
    Time primary_taken_ = 0;  // 0: before the watch started
    std::deque<Press> presses_;  // newest last; a few are enough
};

}  // namespace orvik::platform::linux_x11
