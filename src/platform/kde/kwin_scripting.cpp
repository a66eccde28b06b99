/*
 * Runs JavaScript inside KWin by writing each script into a private temporary folder and asking
 * KWin's Scripting object on the session bus to load and start it. The folder is made on the first
 * run and kept in folder_. loaded_ holds the names this object has loaded, so unload and the
 * destructor touch only those scripts.
 */
#include "platform/kde/kwin_scripting.hpp"

#include <glib/gstdio.h>

#include <algorithm>

namespace orvik::platform::kde {
namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr int kCallTimeoutMs = 5000;

// NO_AUTO_START makes a KWin that is not running a failed call, rather than starting it.
Result<GVariantPtr> scripting_call(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type) {
    GErrorPtr e;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, kService, "/Scripting", "org.kde.kwin.Scripting", method, args,
                                                  G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  kCallTimeoutMs, nullptr, e.out()));
    if (!reply) return error(std::string("KWin's ") + method + " failed: " + (e ? e->message : "no answer"));
    return reply;
}

}  // namespace

bool kwin_on_session_bus() {
    GErrorPtr e;
    auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, e.out()));
    return bus && KWinScripting(bus).present();
}

KWinScripting::~KWinScripting() {
    // Iterates over a copy because unload erases from loaded_.
    for (const std::string& name : std::vector<std::string>(loaded_)) unload(name);
    if (!folder_.empty()) g_rmdir(folder_.c_str());
}

bool KWinScripting::present() const {
    GErrorPtr e;
    GVariantPtr reply(g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kService),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                  nullptr, e.out()));
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

Status KWinScripting::run(const std::string& name, const std::string& source) {
    if (folder_.empty()) {
        GErrorPtr e;
        GCharPtr dir(g_dir_make_tmp("orvik-kwin-XXXXXX", e.out()));
        if (!dir) return error(std::string("cannot write a KWin script: ") + (e ? e->message : "no folder"));
        // KWin reads the file; it may run as another user than we do.
        g_chmod(dir.get(), 0755);
        folder_ = dir.get();
    }
    // Unloading first lets a second run under the same name replace the first script and its file.
    unload(name);
    const std::string path = folder_ + "/" + name + ".js";
    GErrorPtr e;
    if (!g_file_set_contents(path.c_str(), source.data(), static_cast<gssize>(source.size()), e.out()))
        return error(std::string("cannot write a KWin script: ") + (e ? e->message : "unknown reason"));
    g_chmod(path.c_str(), 0644);
    auto id = scripting_call(bus_.get(), "loadScript", g_variant_new("(ss)", path.c_str(), name.c_str()), "(i)");
    if (!id) return id.take_error();
    gint32 number = -1;
    g_variant_get(id->get(), "(i)", &number);
    // A negative id is a refusal; the name is then not in loaded_, so later unloads leave it
    // alone.
    if (number < 0) return error("KWin did not load the script " + name);
    loaded_.push_back(name);
    // A failed start still leaves the script in loaded_, so it is unloaded later.
    if (auto started = scripting_call(bus_.get(), "start", nullptr, "()"); !started) return started.take_error();
    return {};
}

void KWinScripting::unload(const std::string& name) {
    auto it = std::find(loaded_.begin(), loaded_.end(), name);
    if (it == loaded_.end()) return;
    // The name is erased before the bus call, so a failed unloadScript is never retried; its
    // result is ignored.
    loaded_.erase(it);
    (void)scripting_call(bus_.get(), "unloadScript", g_variant_new("(s)", name.c_str()), "(b)");
    g_unlink((folder_ + "/" + name + ".js").c_str());
}

}  // namespace orvik::platform::kde
