#include "platform/linux/a11y_bus.hpp"

#include <gio/gio.h>

namespace orvik::platform::linux_atspi {
namespace {

constexpr const char* kName = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr int kTimeoutMs = 1000;

Result<GDBusConnection*> session_bus() {
    GError* e = nullptr;
    GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
    if (!c) {
        std::string text = e ? e->message : "no session bus";
        g_clear_error(&e);
        return error(text);
    }
    return c;
}

// Calls a method and answers its reply (the caller unrefs it).
Result<GVariant*> call(const char* interface, const char* method, GVariant* args, const GVariantType* reply_type) {
    auto bus = session_bus();
    if (!bus) {
        if (args) g_variant_unref(g_variant_ref_sink(args));
        return bus.take_error();
    }
    GError* e = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(*bus, kName, kPath, interface, method, args, reply_type,
                                                  G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &e);
    g_object_unref(*bus);
    if (!reply) {
        std::string text = e ? e->message : "no reply";
        g_clear_error(&e);
        return error(text);
    }
    return reply;
}

}  // namespace

Result<std::string> a11y_bus_address() {
    auto reply = call("org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"));
    if (!reply) return reply.take_error();
    const gchar* address = nullptr;
    g_variant_get(*reply, "(&s)", &address);
    std::string out = address ? address : "";
    g_variant_unref(*reply);
    if (out.empty()) return error("The accessibility bus has no address");
    return out;
}

Result<bool> a11y_enabled() {
    auto reply = call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"),
                      G_VARIANT_TYPE("(v)"));
    if (!reply) return reply.take_error();
    GVariant* value = nullptr;
    g_variant_get(*reply, "(v)", &value);
    bool on = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    if (value) g_variant_unref(value);
    g_variant_unref(*reply);
    return on;
}

Status set_a11y_enabled(bool enabled) {
    auto reply = call("org.freedesktop.DBus.Properties", "Set",
                      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(enabled)), nullptr);
    if (!reply) return reply.take_error();
    g_variant_unref(*reply);
    return {};
}

}  // namespace orvik::platform::linux_atspi
