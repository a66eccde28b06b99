// One window of the fixed set, as the rest of the program sees it. The GTK
// shell implements it; unit tests use a fake.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace orvik::shell {

struct PhysicalSize {
    int width = 0;
    int height = 0;
};

// A display in physical pixels with its scale factor.
struct Monitor {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scale = 1.0;
};

class Window {
public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;
    virtual Status show() = 0;
    virtual Status hide() = 0;
    virtual Status close() = 0;
    virtual Status center() = 0;
    virtual Status set_focus() = 0;
    virtual Result<bool> is_visible() const = 0;
    // Logical points in global screen space.
    virtual Status set_position(double x, double y) = 0;
    // Inner size in logical points.
    virtual Status set_size(double width, double height) = 0;
    virtual Result<PhysicalSize> outer_size() const = 0;
    // Holds the window's bottom edge on the logical line `bottom` whenever its
    // height changes: it grows upwards until its display's top, only then
    // downwards. nullopt lets the top edge stay, as X11 keeps it. Any move
    // (set_position, center, a drag) lets go of the line.
    virtual Status keep_bottom_edge(std::optional<double> bottom) = 0;
    // The display that holds the logical point (x, y), else the one nearest it;
    // nullopt when the screen has none.
    virtual Result<std::optional<Monitor>> monitor_at(double x, double y) const = 0;
    virtual Status set_content_protected(bool enabled) = 0;
    virtual Status set_visible_on_all_workspaces(bool enabled) = 0;
    // Kept above ordinary windows (the window manager's "above" layer).
    virtual Status set_always_on_top(bool enabled) = 0;
    virtual Status start_dragging() = 0;
    // Every key to this window, also those other applications take for themselves
    // (a shortcut being recorded); off again with false.
    virtual Status set_keyboard_grab(bool) { return Error{"the keyboard cannot be grabbed here"}; }
    // When a click or key press from the user last reached this window (its
    // page's own script cannot make one); the clock's epoch before any.
    virtual std::chrono::steady_clock::time_point last_user_input() const = 0;
};

}  // namespace orvik::shell
