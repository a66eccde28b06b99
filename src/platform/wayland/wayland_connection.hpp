// A Wayland connection of the backend's own, beside the toolkit's: the
// privileged protocols (data control, virtual keyboard, screen copy) are
// bound here, and its events are read on the main loop. Main thread only.
#pragma once

#include <glib.h>
#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/handle.hpp"

namespace orvik::platform::wayland {

class WaylandConnection {
public:
    // Null without a Wayland display (WAYLAND_DISPLAY) to connect to.
    static std::unique_ptr<WaylandConnection> open();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_.get(); }
    // The first seat; null when the compositor has none.
    wl_seat* seat() const { return seat_; }
    // Binds the global named `interface` at `version` or the highest the
    // compositor offers below it; null when it offers none.
    void* bind(const wl_interface* interface, std::uint32_t version, std::uint32_t* bound_version = nullptr);
    // Every global named `interface` (every output, say), bound.
    std::vector<void*> bind_all(const wl_interface* interface, std::uint32_t version);
    bool offers(const char* interface_name) const;
    // Sends what is queued; a request's effects need no reply of ours.
    void flush();
    // Waits for the compositor to have handled every request so far and
    // dispatches the events it sent meanwhile.
    void roundtrip();
    // Waits up to `timeout_ms` for events and dispatches what came.
    void dispatch_within(int timeout_ms);

private:
    struct Global {
        std::uint32_t name;
        std::string interface;
        std::uint32_t version;
    };
    WaylandConnection(wl_display* display);
    static void on_global(void* self, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version);
    static void on_global_remove(void*, wl_registry*, std::uint32_t) {}

    Handle<wl_display, wl_display_disconnect> display_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::vector<Global> globals_;
    guint watch_ = 0;
};

}  // namespace orvik::platform::wayland
