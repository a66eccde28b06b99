/*
 * Reaches the accessibility bus launcher with blocking calls. `call` gets the session bus, sends
 * one method call with a one-second timeout, and returns the reply or the error text. The public
 * functions each make a single such call: GetAddress, and Get or Set of org.a11y.Status IsEnabled
 * through the standard properties interface.
 */
#include "platform/linux/a11y_bus.hpp"

#include <gio/gio.h>

#include "base/gobject_ref.hpp"

namespace orvik::platform::linux_atspi {
namespace {

constexpr const char* kName = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr int kTimeoutMs = 1000;

Result<GRef<GDBusConnection>> session_bus() {
    GErrorPtr e;
    auto c = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, e.out()));
    if (!c) return error(e ? e->message : "no session bus");
    return c;
}

// Calls a method and answers its reply. `args` may be floating: it is taken
// either way.
Result<GVariantPtr> call(const char* interface, const char* method, GVariant* args, const GVariantType* reply_type) {
    // Sinking takes ownership of a floating argument variant, so it is released on every return
    // path, including when no session bus is found.
    GVariantPtr owned_args(args ? g_variant_ref_sink(args) : nullptr);
    auto bus = session_bus();
    if (!bus) return bus.take_error();
    GErrorPtr e;
    GVariantPtr reply(g_dbus_connection_call_sync(bus->get(), kName, kPath, interface, method, owned_args.get(),
                                                  reply_type, G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, e.out()));
    if (!reply) return error(e ? e->message : "no reply");
    return reply;
}

}  // namespace

Result<std::string> a11y_bus_address() {
    auto reply = call("org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"));
    if (!reply) return reply.take_error();
    const gchar* address = nullptr;
    g_variant_get(reply->get(), "(&s)", &address);
    std::string out = address ? address : "";
    if (out.empty()) return error("The accessibility bus has no address");
    return out;
}

Result<bool> a11y_enabled() {
    auto reply = call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"),
                      G_VARIANT_TYPE("(v)"));
    if (!reply) return reply.take_error();
    GVariantPtr value;
    g_variant_get(reply->get(), "(v)", value.out());
    // A missing value or one that is not a boolean reads as false rather than as an error.
    return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value.get());
}

Status set_a11y_enabled(bool enabled) {
    auto reply = call("org.freedesktop.DBus.Properties", "Set",
                      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(enabled)), nullptr);
    if (!reply) return reply.take_error();
    return {};
}

}  // namespace orvik::platform::linux_atspi
