// The on-screen window list, front to back. Each entry carries the four values
// the capture reads, each as the type the window server stored it with, so the
// portable reader can decide what counts as present.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/geometry.hpp"

namespace orvik::platform {

// A number stored as something other than a 32- or 64-bit signed integer
// (a float, a 16-bit value, ...); `type_id` is the store's number type.
struct UnsupportedNumber {
    long type_id = 0;
};

// A value of a type the reader does not take (an array, a date, a dictionary
// anywhere but under the bounds); `type_id` names that type.
struct UnexpectedType {
    unsigned long type_id = 0;
};

// std::monostate: the key is missing. A Rect appears only under `bounds`.
using WindowValue =
    std::variant<std::monostate, std::int64_t, bool, std::string, Rect, UnsupportedNumber, UnexpectedType>;

struct WindowEntry {
    WindowValue owner_pid;   // kCGWindowOwnerPID / _NET_WM_PID
    WindowValue bounds;      // kCGWindowBounds, logical points
    WindowValue owner_name;  // kCGWindowOwnerName / WM_CLASS
    WindowValue number;      // kCGWindowNumber / X window id
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // On-screen windows only, desktop elements excluded, frontmost first.
    // Empty when the list cannot be read.
    virtual std::vector<WindowEntry> on_screen_windows() = 0;
};

}  // namespace orvik::platform
