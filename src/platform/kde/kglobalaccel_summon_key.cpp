#include "platform/kde/kglobalaccel_summon_key.hpp"

#include <cstring>
#include <exception>
#include <string>

#include "base/stderr_line.hpp"
#include "base/try.hpp"

namespace orvik::platform::kde {
namespace {

constexpr const char* kService = "org.kde.kglobalaccel";
constexpr const char* kPath = "/kglobalaccel";
constexpr const char* kInterface = "org.kde.KGlobalAccel";
constexpr int kCallTimeoutMs = 5000;
// Qt's key code of Ctrl+J: Qt::ControlModifier | Qt::Key_J.
constexpr gint32 kCtrlJ = 0x04000000 | 0x4A;
// setShortcut's flags: the action is present now; use the keys given, not
// ones remembered from an earlier run.
constexpr guint32 kSetPresent = 2;
constexpr guint32 kNoAutoloading = 4;

// [component, action, component's friendly name, action's friendly name].
GVariant* action_id() {
    const char* parts[] = {kComponent, kSummonAction, "Orvik AI", "Show the Orvik AI panel", nullptr};
    return g_variant_new_strv(parts, -1);
}

Result<GVariantPtr> call(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type) {
    GErrorPtr e;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, kService, kPath, kInterface, method, args,
                                                  reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, e.out()));
    if (!reply) return error(std::string("kglobalaccel's ") + method + " failed: " + (e ? e->message : "no answer"));
    return reply;
}

Result<GRef<GDBusConnection>> session_bus() {
    GErrorPtr e;
    auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, e.out()));
    if (!bus) return error(std::string("no session bus: ") + (e ? e->message : "unknown reason"));
    return bus;
}

}  // namespace

bool kglobalaccel_present() {
    auto bus = session_bus();
    if (!bus) return false;
    GErrorPtr e;
    GVariantPtr reply(g_dbus_connection_call_sync(bus->get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kService),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                  nullptr, e.out()));
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

Result<std::unique_ptr<KGlobalAccelSummonKey>> KGlobalAccelSummonKey::bind(std::function<void()> pressed) {
    auto bus = session_bus();
    if (!bus) return bus.take_error();
    if (!kglobalaccel_present()) return error("KDE's global shortcut service (kglobalaccel) is not running");

    // Ctrl+J held by another action would be taken from it: leave it there.
    auto holders = call(bus->get(), "getGlobalShortcutsByKey", g_variant_new("(i)", kCtrlJ), nullptr);
    if (holders && g_variant_is_of_type(holders->get(), G_VARIANT_TYPE("(a(ssssssaiai))"))) {
        GVariantIter* list = nullptr;
        g_variant_get(holders->get(), "(a(ssssssaiai))", &list);
        const gchar *action = nullptr, *action_name = nullptr, *component = nullptr, *component_name = nullptr;
        std::string other;
        while (g_variant_iter_next(list, "(&s&s&s&s&s&s@ai@ai)", &action, &action_name, &component, &component_name,
                                   nullptr, nullptr, nullptr, nullptr)) {
            if (g_strcmp0(component, kComponent) == 0 || !other.empty()) continue;
            // As System Settings names it: the action, then its application.
            const std::string what = *action_name ? action_name : action;
            const std::string whose = *component_name ? component_name : component;
            other = "\u201c" + what + "\u201d of " + whose;
        }
        g_variant_iter_free(list);
        if (!other.empty()) return error("Ctrl+J is already the shortcut for " + other + " in KDE's shortcut settings");
    }

    ORVIK_TRY(call(bus->get(), "doRegister", g_variant_new("(@as)", action_id()), nullptr));
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("ai"));
    g_variant_builder_add(&keys, "i", kCtrlJ);
    auto set = call(bus->get(), "setShortcut",
                    g_variant_new("(@asaiu)", action_id(), &keys, kSetPresent | kNoAutoloading), "(ai)");
    if (!set) return set.take_error();
    GVariantIter* given = nullptr;
    g_variant_get(set->get(), "(ai)", &given);
    gint32 key = 0;
    bool have = false;
    while (g_variant_iter_next(given, "i", &key)) have = have || key == kCtrlJ;
    g_variant_iter_free(given);
    if (!have) return error("kglobalaccel did not give Ctrl+J to Orvik AI");

    std::unique_ptr<KGlobalAccelSummonKey> self(new KGlobalAccelSummonKey());
    self->bus_ = std::move(*bus);
    self->pressed_ = std::move(pressed);
    // Any interface: KWin 5.27's built-in service names the component's interface
    // otherwise, and for a key sends only the release; the names are checked in the handler.
    self->subscription_ = g_dbus_connection_signal_subscribe(self->bus_.get(), kService, nullptr, nullptr, nullptr,
                                                             nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                             &KGlobalAccelSummonKey::on_signal, self.get(), nullptr);
    return self;
}

KGlobalAccelSummonKey::~KGlobalAccelSummonKey() {
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    // The action stays registered (System Settings lists it) but is marked
    // inactive, so the key does nothing while the program is not running.
    if (bus_)
        (void)call(bus_.get(), "setInactive", g_variant_new("(@as)", action_id()), nullptr);
}

void KGlobalAccelSummonKey::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar* signal, GVariant* args, gpointer p) {
    auto* self = static_cast<KGlobalAccelSummonKey*>(p);
    const bool press = g_strcmp0(signal, "globalShortcutPressed") == 0;
    const bool release = g_strcmp0(signal, "globalShortcutReleased") == 0;
    if ((!press && !release) || !g_variant_is_of_type(args, G_VARIANT_TYPE("(ssx)"))) return;
    const gchar *component = nullptr, *action = nullptr;
    gint64 when = 0;
    g_variant_get(args, "(&s&sx)", &component, &action, &when);
    if (g_strcmp0(component, kComponent) != 0 || g_strcmp0(action, kSummonAction) != 0) return;
    // One summon per press: at the press where it is sent, else at the release.
    const bool pressed_before = self->pressed_seen_;
    self->pressed_seen_ = press;
    if (release && pressed_before) return;
    try {
        self->pressed_();
    } catch (const std::exception& e) {
        stderr_line("The summon key failed: ", e.what());
    }
}

}  // namespace orvik::platform::kde
