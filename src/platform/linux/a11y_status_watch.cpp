#include "platform/linux/a11y_status_watch.hpp"

namespace orvik::platform::linux_atspi {

A11yStatusWatch::A11yStatusWatch() : cancel_(g_cancellable_new()) {
    g_dbus_proxy_new_for_bus(
        G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, "org.a11y.Bus", "/org/a11y/bus",
        "org.a11y.Status", cancel_,
        [](GObject*, GAsyncResult* result, gpointer self) {
            GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr);
            // Cancelled means the watch is gone; a failure leaves it not knowing.
            if (proxy) static_cast<A11yStatusWatch*>(self)->proxy_ = proxy;
        },
        this);
}

A11yStatusWatch::~A11yStatusWatch() {
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
    if (proxy_) g_object_unref(proxy_);
}

std::optional<bool> A11yStatusWatch::enabled() const {
    if (!proxy_) return std::nullopt;
    gchar* owner = g_dbus_proxy_get_name_owner(proxy_);
    if (!owner) return std::nullopt;
    g_free(owner);
    GVariant* value = g_dbus_proxy_get_cached_property(proxy_, "IsEnabled");
    if (!value) return std::nullopt;
    const bool on = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    return on;
}

}  // namespace orvik::platform::linux_atspi
