#include "platform/wayland/remote_desktop_keyboard.hpp"

#include <xkbcommon/xkbcommon.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace orvik::platform::wayland {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr guint32 kKeyboard = 1;
// Kept until the user revokes it.
constexpr guint32 kPersistUntilRevoked = 2;
// A portal call may wait on the user's answer in a dialog.
constexpr int kCallTimeoutMs = 5000;
constexpr int kKeyTimeoutMs = 500;

std::string read_token(const std::string& file) {
    std::ifstream in(file);
    std::string token;
    std::getline(in, token);
    return token;
}

void write_token(const std::string& file, const std::string& token) {
    const std::string tmp = file + ".new";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << token << "\n";
        if (!out) return;
    }
    std::rename(tmp.c_str(), file.c_str());
}

guint32 portal_version(GDBusConnection* bus) {
    GErrorPtr e;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", kRemoteDesktop, "version"),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                  nullptr, e.out()));
    if (!reply) return 0;
    GVariant* v = nullptr;
    g_variant_get(reply.get(), "(v)", &v);
    GVariantPtr inner(v);
    return g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(v) : 0;
}

}  // namespace

RemoteDesktopKeyboard::RemoteDesktopKeyboard(std::string token_file) : token_file_(std::move(token_file)) {}

RemoteDesktopKeyboard::~RemoteDesktopKeyboard() {
    *alive_ = false;
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    if (bus_ && !session_.empty())
        g_dbus_connection_call(bus_.get(), kPortal, session_.c_str(), "org.freedesktop.portal.Session", "Close",
                               nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void RemoteDesktopKeyboard::fail(const std::string& why) {
    unavailable_ = why;
    ready_ = false;
    if (auto done = std::move(done_)) done(error(why));
}

void RemoteDesktopKeyboard::on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                        GVariant* args, gpointer p) {
    auto* self = static_cast<RemoteDesktopKeyboard*>(p);
    auto pending = std::move(self->pending_);
    g_dbus_connection_signal_unsubscribe(self->bus_.get(), self->subscription_);
    self->subscription_ = 0;
    if (!pending) return;
    guint32 code = 2;
    GVariant* results = nullptr;
    if (g_variant_is_of_type(args, G_VARIANT_TYPE("(ua{sv})"))) g_variant_get(args, "(u@a{sv})", &code, &results);
    GVariantPtr owned(results);
    if (code == 1) return pending(error("you declined remote control of the keyboard"));
    if (code != 0 || !owned) return pending(error("the portal ended the request"));
    pending(std::move(owned));
}

// Calls a portal method whose answer comes as a Response signal on a request
// object; subscribed before the call, so the answer cannot be missed.
void RemoteDesktopKeyboard::request(const char* method, GVariant* args,
                                    std::function<void(Result<GVariantPtr>)> on_results) {
    std::string sender = g_dbus_connection_get_unique_name(bus_.get()) + 1;
    for (char& c : sender)
        if (c == '.') c = '_';
    const std::string token = "orvik" + std::to_string(++token_counter_);
    const std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + token;
    pending_ = std::move(on_results);
    subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), kPortal, "org.freedesktop.portal.Request",
                                                       "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &RemoteDesktopKeyboard::on_response, this, nullptr);
    // `args` is a tuple whose last member is the options, with the token added here.
    GVariantBuilder tuple;
    g_variant_builder_init(&tuple, G_VARIANT_TYPE_TUPLE);
    const gsize n = g_variant_n_children(args);
    for (gsize i = 0; i + 1 < n; ++i) {
        GVariantPtr member(g_variant_get_child_value(args, i));
        g_variant_builder_add_value(&tuple, member.get());
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    GVariantPtr given(g_variant_get_child_value(args, n - 1));
    GVariantIter it;
    g_variant_iter_init(&it, given.get());
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(&it, "{&sv}", &key, &value)) {
        g_variant_builder_add(&options, "{sv}", key, value);
        g_variant_unref(value);
    }
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add_value(&tuple, g_variant_builder_end(&options));
    g_variant_unref(g_variant_ref_sink(args));

    struct Call {
        RemoteDesktopKeyboard* self;
        std::shared_ptr<bool> alive;
    };
    g_dbus_connection_call(
        bus_.get(), kPortal, kPortalPath, kRemoteDesktop, method, g_variant_builder_end(&tuple), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GErrorPtr e;
            GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, e.out()));
            if (!*call->alive || reply) return;
            RemoteDesktopKeyboard* self = call->self;
            if (self->subscription_) g_dbus_connection_signal_unsubscribe(self->bus_.get(), self->subscription_);
            self->subscription_ = 0;
            if (auto pending = std::move(self->pending_))
                pending(error(std::string("the remote-desktop portal did not answer: ") + (e ? e->message : "")));
        },
        new Call{this, alive_});
}

void RemoteDesktopKeyboard::start(std::function<void(Status)> done) {
    done_ = std::move(done);
    GErrorPtr e;
    bus_ = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, e.out()));
    if (!bus_) return fail(std::string("no session bus: ") + (e ? e->message : "unknown reason"));
    const guint32 version = portal_version(bus_.get());
    if (version == 0) return fail("the desktop offers no remote-desktop portal");

    GVariantBuilder create;
    g_variant_builder_init(&create, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&create, "{sv}", "session_handle_token", g_variant_new_string("orvik_keyboard"));
    request("CreateSession", g_variant_new("(@a{sv})", g_variant_builder_end(&create)),
            [this, version](Result<GVariantPtr> r) {
                if (!r) return fail(r.error());
                const gchar* handle = nullptr;
                if (!g_variant_lookup(r->get(), "session_handle", "&s", &handle) || !handle)
                    return fail("the remote-desktop portal gave no session");
                session_ = handle;
                GVariantBuilder select;
                g_variant_builder_init(&select, G_VARIANT_TYPE_VARDICT);
                g_variant_builder_add(&select, "{sv}", "types", g_variant_new_uint32(kKeyboard));
                if (version >= 2) {
                    g_variant_builder_add(&select, "{sv}", "persist_mode", g_variant_new_uint32(kPersistUntilRevoked));
                    if (std::string token = read_token(token_file_); !token.empty())
                        g_variant_builder_add(&select, "{sv}", "restore_token", g_variant_new_string(token.c_str()));
                }
                request("SelectDevices",
                        g_variant_new("(o@a{sv})", session_.c_str(), g_variant_builder_end(&select)),
                        [this](Result<GVariantPtr> r) {
                            if (!r) return fail(r.error());
                            GVariantBuilder none;
                            g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
                            request("Start", g_variant_new("(os@a{sv})", session_.c_str(), "",
                                                           g_variant_builder_end(&none)),
                                    [this](Result<GVariantPtr> r) {
                                        if (!r) return fail(r.error());
                                        guint32 devices = 0;
                                        g_variant_lookup(r->get(), "devices", "u", &devices);
                                        if (!(devices & kKeyboard))
                                            return fail("the remote-desktop portal gave no keyboard");
                                        const gchar* token = nullptr;
                                        if (g_variant_lookup(r->get(), "restore_token", "&s", &token) && token)
                                            write_token(token_file_, token);
                                        ready_ = true;
                                        if (auto done = std::move(done_)) done({});
                                    });
                        });
            });
}

Status RemoteDesktopKeyboard::post_chord(const KeyChord& chord) {
    if (!ready_) return error(unavailable_);
    const xkb_keysym_t key = xkb_keysym_from_name(chord.key.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (key == XKB_KEY_NoSymbol) return error("Failed to create key down event");
    std::vector<xkb_keysym_t> keys;
    if (chord.control) keys.push_back(XKB_KEY_Control_L);
    if (chord.shift) keys.push_back(XKB_KEY_Shift_L);
    if (chord.alt) keys.push_back(XKB_KEY_Alt_L);
    if (chord.super) keys.push_back(XKB_KEY_Super_L);
    // A letter as its lower-case keysym: Shift is a key of the chord of its own.
    keys.push_back(xkb_keysym_to_lower(key));
    // One after the other, each answered first: the portal handles calls on their own,
    // and a release overtaking its press would type nothing.
    auto send = [this](xkb_keysym_t sym, guint32 state) -> Status {
        GVariantBuilder none;
        g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
        GErrorPtr e;
        GVariantPtr reply(g_dbus_connection_call_sync(
            bus_.get(), kPortal, kPortalPath, kRemoteDesktop, "NotifyKeyboardKeysym",
            g_variant_new("(o@a{sv}iu)", session_.c_str(), g_variant_builder_end(&none), static_cast<gint32>(sym),
                          state),
            nullptr, G_DBUS_CALL_FLAGS_NONE, kKeyTimeoutMs, nullptr, e.out()));
        if (!reply) return error(std::string("the remote-desktop portal refused a key: ") + (e ? e->message : ""));
        return {};
    };
    Status sent;
    for (xkb_keysym_t k : keys)
        if (sent) sent = send(k, 1);
    // Whatever went down comes up again, even after a failure.
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) (void)send(*k, 0);
    if (!sent) return sent;
    return {};
}

}  // namespace orvik::platform::wayland
