/*
 * Creates a proxy for org.a11y.Status asynchronously without auto-starting the launcher, and
 * stores it only when creation succeeds. enabled reads the proxy's cached IsEnabled, which GIO
 * keeps up to date from the launcher's change signals. The destructor cancels a creation still
 * pending, so it finishes with no proxy and the callback leaves the destroyed watch untouched.
 */
#include "platform/linux/a11y_status_watch.hpp"

namespace orvik::platform::linux_atspi {

A11yStatusWatch::A11yStatusWatch() : cancel_(GRef<GCancellable>::adopt(g_cancellable_new())) {
    g_dbus_proxy_new_for_bus(
        G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, "org.a11y.Bus", "/org/a11y/bus",
        "org.a11y.Status", cancel_.get(),
        [](GObject*, GAsyncResult* result, gpointer self) {
            auto proxy = GRef<GDBusProxy>::adopt(g_dbus_proxy_new_for_bus_finish(result, nullptr));
            // Cancelled means the watch is gone; a failure leaves it not knowing.
            if (proxy) static_cast<A11yStatusWatch*>(self)->proxy_ = std::move(proxy);
        },
        this);
}

A11yStatusWatch::~A11yStatusWatch() { g_cancellable_cancel(cancel_.get()); }

std::optional<bool> A11yStatusWatch::enabled() const {
    if (!proxy_) return std::nullopt;
    // With no owner of the bus name, the cached value may be stale, so it is reported as unknown.
    if (!GCharPtr(g_dbus_proxy_get_name_owner(proxy_.get()))) return std::nullopt;
    GVariantPtr value(g_dbus_proxy_get_cached_property(proxy_.get(), "IsEnabled"));
    if (!value) return std::nullopt;
    return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value.get());
}

}  // namespace orvik::platform::linux_atspi
