// Reading the window properties that EWMH and ICCCM define.
#pragma once

#include "platform/linux/x11_headers.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/x11_connection.hpp"

namespace orvik::platform::linux_x11 {

// A 32-bit-format property of the given type as a list; empty when absent.
std::vector<unsigned long> read_longs(X11Connection& c, ::Window w, const char* property, Atom type);

// _NET_CLIENT_LIST_STACKING of the root window, topmost first.
std::vector<::Window> clients_front_to_back(X11Connection& c);

// _NET_ACTIVE_WINDOW of the root window; nullopt when none is active.
std::optional<::Window> active_window(X11Connection& c);

// _NET_WM_PID; nullopt when the client did not set it.
std::optional<std::int64_t> window_pid(X11Connection& c, ::Window w);

// The class part of WM_CLASS (the application's name); nullopt when unset.
std::optional<std::string> window_class(X11Connection& c, ::Window w);

// The top-level client window (the one carrying WM_STATE) that contains `w`,
// or nullopt when `w` lies in no client (the root, a frame of the window manager).
std::optional<::Window> client_containing(X11Connection& c, ::Window w);

// The window `w` is a child of; nullopt when the server refuses to say (the
// window is gone). Ask under an X11ErrorTrap.
std::optional<::Window> parent_window(X11Connection& c, ::Window w);

}  // namespace orvik::platform::linux_x11
