#include "platform/wayland/wayland_connection.hpp"

#include <glib-unix.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

#include "base/stderr_line.hpp"

namespace orvik::platform::wayland {

std::unique_ptr<WaylandConnection> WaylandConnection::open() {
    wl_display* d = wl_display_connect(nullptr);
    if (!d) return nullptr;
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(d));
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
    static const wl_registry_listener listener{&WaylandConnection::on_global, &WaylandConnection::on_global_remove};
    registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(registry_, &listener, this);
    wl_display_roundtrip(display);
    if (auto* seat = bind(&wl_seat_interface, 1)) seat_ = static_cast<wl_seat*>(seat);
    wl_display_roundtrip(display);
    watch_ = g_unix_fd_add(
        wl_display_get_fd(display), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition condition, gpointer p) -> gboolean {
            auto* self = static_cast<WaylandConnection*>(p);
            if ((condition & G_IO_IN) && wl_display_dispatch(self->display()) >= 0) {
                wl_display_flush(self->display());
                return G_SOURCE_CONTINUE;
            }
            stderr_line("The Wayland connection of the desktop services ended: ",
                        std::strerror(wl_display_get_error(self->display())));
            self->watch_ = 0;
            return G_SOURCE_REMOVE;
        },
        this);
}

WaylandConnection::~WaylandConnection() {
    if (watch_) g_source_remove(watch_);
    if (seat_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(seat_));
    if (registry_) wl_registry_destroy(registry_);
}

void WaylandConnection::on_global(void* self, wl_registry*, std::uint32_t name, const char* interface,
                                  std::uint32_t version) {
    static_cast<WaylandConnection*>(self)->globals_.push_back({name, interface, version});
}

bool WaylandConnection::offers(const char* interface_name) const {
    return std::any_of(globals_.begin(), globals_.end(), [&](const Global& g) { return g.interface == interface_name; });
}

void* WaylandConnection::bind(const wl_interface* interface, std::uint32_t version, std::uint32_t* bound_version) {
    for (const Global& g : globals_) {
        if (g.interface != interface->name) continue;
        const std::uint32_t v = std::min(version, g.version);
        if (bound_version) *bound_version = v;
        return wl_registry_bind(registry_, g.name, interface, v);
    }
    return nullptr;
}

std::vector<void*> WaylandConnection::bind_all(const wl_interface* interface, std::uint32_t version) {
    std::vector<void*> out;
    for (const Global& g : globals_)
        if (g.interface == interface->name)
            out.push_back(wl_registry_bind(registry_, g.name, interface, std::min(version, g.version)));
    return out;
}

void WaylandConnection::flush() { wl_display_flush(display_.get()); }

void WaylandConnection::roundtrip() { wl_display_roundtrip(display_.get()); }

void WaylandConnection::dispatch_within(int timeout_ms) {
    wl_display* d = display_.get();
    while (wl_display_prepare_read(d) != 0) wl_display_dispatch_pending(d);
    wl_display_flush(d);
    pollfd p{wl_display_get_fd(d), POLLIN, 0};
    if (poll(&p, 1, timeout_ms) > 0)
        wl_display_read_events(d);
    else
        wl_display_cancel_read(d);
    wl_display_dispatch_pending(d);
}

}  // namespace orvik::platform::wayland
