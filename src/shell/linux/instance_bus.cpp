/*
 * Keeps one running instance per session bus. claim_instance serves an object with a Trigger
 * method, then tries to own the bus name equal to the app id. A launch that cannot own the name
 * can call trigger_running_instance to ask the owner to summon. InstanceBus holds the connection,
 * the registration and the owned name, and its destructor gives them back. Every bus call here
 * blocks for at most kCallTimeoutMs.
 */
#include "shell/linux/instance_bus.hpp"

#include <unistd.h>

#include <exception>

#include "base/stderr_line.hpp"

namespace orvik::linux_shell {
namespace {

constexpr const char* kInterface = "ai.orvik.Instance";
constexpr int kCallTimeoutMs = 5000;
// RequestName: do not wait in line; the answers that mean we own it.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

const char* kIntrospection =
    "<node><interface name='ai.orvik.Instance'><method name='Trigger'/></interface></node>";

std::string object_path(const std::string& app_id) {
    std::string path = "/";
    // Dots become slashes and hyphens become underscores, because object paths allow neither:
    // "a.b-c" gives "/a/b_c".
    for (char c : app_id) path += c == '.' ? '/' : (c == '-' ? '_' : c);
    return path;
}

Result<GRef<GDBusConnection>> session_bus() {
    GErrorPtr e;
    auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, e.out()));
    if (!bus) return error(std::string("no session bus: ") + (e ? e->message : "unknown reason"));
    return bus;
}

Result<GVariantPtr> call_bus(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type) {
    GErrorPtr e;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(reply_type),
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, e.out()));
    if (!reply) return error(std::string(method) + " failed: " + (e ? e->message : "unknown reason"));
    return reply;
}

// The process that owns the name; 0 when unknown.
guint32 owner_pid(GDBusConnection* bus, const std::string& name) {
    // Asks the bus daemon which process holds the name; any failure of the call reads as 0.
    auto r = call_bus(bus, "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), "(u)");
    if (!r) return 0;
    guint32 pid = 0;
    g_variant_get(r->get(), "(u)", &pid);
    return pid;
}

}  // namespace

InstanceBus::~InstanceBus() {
    // The object is unregistered before the name is released, and a failed ReleaseName is ignored.
    if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
    if (bus_ && !name_.empty())
        (void)call_bus(bus_.get(), "ReleaseName", g_variant_new("(s)", name_.c_str()), "(u)");
}

void InstanceBus::method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                              GDBusMethodInvocation* invocation, gpointer p) {
    auto* self = static_cast<InstanceBus*>(p);
    // Only Trigger is served; any other method is answered with UnknownMethod.
    if (g_strcmp0(method, "Trigger") != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "no such method");
        return;
    }
    // Answered first: the caller waits for nothing the summon does.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (!self->trigger_) return;
    // Exceptions stop here, so none crosses back into GLib's C dispatch.
    try {
        self->trigger_();
    } catch (const std::exception& e) {
        stderr_line("The summon from the bus failed: ", e.what());
    }
}

Result<InstanceClaim> claim_instance(const std::string& app_id) {
    auto bus = session_bus();
    if (!bus) return bus.take_error();
    std::unique_ptr<InstanceBus> ours(new InstanceBus());
    ours->bus_ = std::move(*bus);

    GErrorPtr e;
    // Parsed once per process and kept, since the registration refers to its interface.
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable{&InstanceBus::method_call, nullptr, nullptr, {}};
    // The object is served before the name is requested, so a Trigger that arrives as soon as the
    // name is owned finds it. The InstanceBus pointer is the call data; it stays valid while
    // registered, because the destructor unregisters.
    ours->registration_ = g_dbus_connection_register_object(ours->bus_.get(), object_path(app_id).c_str(),
                                                            info->interfaces[0], &vtable, ours.get(), nullptr, e.out());
    if (!ours->registration_)
        return error(std::string("cannot serve the instance object: ") + (e ? e->message : "unknown reason"));

    // A relaunch is a new image in this same process: the old image's
    // connection may still hold the name for a moment.
    const gint64 give_up = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    for (;;) {
        auto r = call_bus(ours->bus_.get(), "RequestName", g_variant_new("(su)", app_id.c_str(), kDoNotQueue), "(u)");
        // On failure, ours is destroyed and the object is unregistered; name_ is still empty, so
        // no ReleaseName is sent.
        if (!r) return r.take_error();
        guint32 answer = 0;
        g_variant_get(r->get(), "(u)", &answer);
        if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
            ours->name_ = app_id;
            return InstanceClaim{std::move(ours)};
        }
        // The name may have gone between the request and this question (no owner):
        // asking again takes it then. Only another process's instance is handed over to.
        const guint32 owner = owner_pid(ours->bus_.get(), app_id);
        const bool another_process = owner != 0 && owner != static_cast<guint32>(::getpid());
        // An empty claim means another process holds the name, or two seconds passed while this
        // process or nobody held it. Otherwise the request is retried every 20 ms.
        if (another_process || g_get_monotonic_time() > give_up) return InstanceClaim{};
        g_usleep(20'000);
    }
}

Status trigger_running_instance(const std::string& app_id) {
    auto bus = session_bus();
    if (!bus) return bus.take_error();
    GErrorPtr e;
    // NO_AUTO_START keeps the bus from launching a service for the name, so a missing instance is
    // reported rather than started. The null reply type accepts any reply.
    GVariantPtr reply(g_dbus_connection_call_sync(bus->get(), app_id.c_str(), object_path(app_id).c_str(), kInterface,
                                                  "Trigger", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  kCallTimeoutMs, nullptr, e.out()));
    if (reply) return {};
    // Both errors mean that no connection owns the name.
    if (e && g_error_matches(e.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN))
        return error("Orvik AI is not running");
    if (e && g_error_matches(e.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
        return error("Orvik AI is not running");
    return error(std::string("the running Orvik AI did not answer: ") + (e ? e->message : "unknown reason"));
}

}  // namespace orvik::linux_shell
