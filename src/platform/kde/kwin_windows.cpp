/*
 * Follows the window KWin reports as active and activates windows, both through KWin scripts
 * loaded by KWinScripting. start registers an object on the session bus and loads a watch script
 * that calls its Active method with JSON whenever the active window changes or moves. method_call
 * accepts calls only from the KWin owner captured at start and hands the text to take_report,
 * which keeps the latest window in active_. Each window UUID gets a number that serves as its
 * window id, and activate_window maps it back for an activation script. The queries answer from
 * active_ alone.
 */
#include "platform/kde/kwin_windows.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>

#include "base/stderr_line.hpp"
#include "base/try.hpp"
#include "platform/linux/process_terminals.hpp"

namespace orvik::platform::kde {
namespace {

constexpr const char* kObjectPath = "/ai/orvik/KWinWindows";
constexpr const char* kIntrospection =
    "<node><interface name='ai.orvik.KWinWindows'><method name='Active'><arg type='s' direction='in'/></method>"
    "</interface></node>";
constexpr const char* kWatchScript = "orvik-ai-active-window";

// Reports the active window, and again whenever it moves or another one
// becomes active. `@DEST@` is our name on the bus.
constexpr const char* kWatchSource = R"JS((function () {
const dest = "@DEST@", path = "/ai/orvik/KWinWindows", iface = "ai.orvik.KWinWindows";
function rect(r) { return r ? [r.x, r.y, r.width, r.height] : null; }
function describe(c) {
    if (!c) return {};
    return {pid: c.pid, resourceClass: String(c.resourceClass), caption: String(c.caption), id: String(c.internalId),
            frame: rect(c.frameGeometry), buffer: rect(c.bufferGeometry),
            clientSize: c.clientSize ? [c.clientSize.width, c.clientSize.height] : null,
            normal: !!(c.normalWindow || c.dialog || c.utility)};
}
function report() { callDBus(dest, path, iface, "Active", JSON.stringify(describe(workspace.activeClient))); }
let watched = null;
function activated(c) {
    if (watched) { try { watched.frameGeometryChanged.disconnect(report); } catch (e) {} }
    watched = c;
    if (c) c.frameGeometryChanged.connect(report);
    report();
}
workspace.clientActivated.connect(activated);
activated(workspace.activeClient);
})();
)JS";

// Activates the window whose KWin id is `@ID@`.
constexpr const char* kActivateSource = R"JS((function () {
const want = "@ID@";
const all = workspace.clientList();
for (let i = 0; i < all.length; ++i)
    if (String(all[i].internalId) === want) { workspace.activeClient = all[i]; break; }
})();
)JS";

// Replaces only the first occurrence, and each template holds its marker once.
std::string replaced(std::string text, const std::string& marker, const std::string& value) {
    const auto at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), value);
    return text;
}

// KWin's ids are UUIDs ("{8-4-4-4-12}"): nothing else goes into a script.
bool is_uuid(const std::string& s) {
    // "{8-4-4-4-12}" has 38 characters. Only hex digits, hyphens and braces pass, so no quote or
    // backslash reaches the script's string literal.
    return !s.empty() && s.size() <= 40 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-' || c == '{' || c == '}'; });
}

// A bus name as the bus gives it (":1.42"): nothing else goes into a script.
bool is_unique_name(const char* s) {
    // Only ':' followed by digits and dots passes, so the name fits inside the script's quotes.
    if (!s || s[0] != ':') return false;
    for (const char* p = s + 1; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.') return false;
    return true;
}

// Needs exactly four numbers, [x, y, width, height], the form the script's rect() gives; null or
// any other shape yields nullopt.
std::optional<Rect> rect_of(const Json& v) {
    if (!v.is_array() || v.size() != 4) return std::nullopt;
    for (const Json& n : v)
        if (!n.is_number()) return std::nullopt;
    return Rect{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
}

// Answers an empty string when the call fails, and method_call then refuses every report.
std::string name_owner(GDBusConnection* bus, const char* name) {
    GErrorPtr e;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, e.out()));
    if (!reply) return {};
    const gchar* owner = nullptr;
    g_variant_get(reply.get(), "(&s)", &owner);
    return owner ? owner : "";
}

}  // namespace

// Requires an integer pid and a four-number frame. Other fields fall back to defaults, and a
// missing "normal" counts as a normal window.
std::optional<KWinWindow> parse_window_report(const Json& r) {
    if (!r.is_object() || !r.contains("pid") || !r["pid"].is_number_integer()) return std::nullopt;
    auto frame = rect_of(r.value("frame", Json()));
    if (!frame) return std::nullopt;
    KWinWindow w;
    w.pid = r["pid"].get<std::int32_t>();
    w.resource_class = r.value("resourceClass", std::string());
    w.caption = r.value("caption", std::string());
    w.uuid = r.value("id", std::string());
    w.frame = *frame;
    // layer is set for windows that are not normal, dialog or utility; on_screen_windows lists
    // none of those.
    w.layer = !r.value("normal", true);
    if (auto buffer = rect_of(r.value("buffer", Json()))) {
        w.surface = *buffer;
    } else {
        // The title bar above the client, the rest of the frame's extra size split between the sides.
        const Json size = r.value("clientSize", Json());
        w.surface = *frame;
        if (size.is_array() && size.size() == 2 && size[0].is_number() && size[1].is_number()) {
            // For example, frame {0, 0, 810, 640} with client 800x600 gives side 5 and surface {5,
            // 35, 800, 600}: the bottom border equals the side ones and the rest is the title bar.
            const double side = (frame->width - size[0].get<double>()) / 2;
            w.surface = Rect{frame->x + side, frame->y + (frame->height - size[1].get<double>()) - side,
                             size[0].get<double>(), size[1].get<double>()};
        }
    }
    return w;
}

Result<std::unique_ptr<KWinWindows>> KWinWindows::start() {
    GErrorPtr e;
    auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, e.out()));
    if (!bus) return error(std::string("no session bus: ") + (e ? e->message : "unknown reason"));
    std::unique_ptr<KWinWindows> self(new KWinWindows());
    self->bus_ = bus;
    self->scripting_ = std::make_unique<KWinScripting>(bus);
    if (!self->scripting_->present()) return error("KWin is not on the session bus");
    // Captured once, so if KWin later owns the name under a new unique name, its reports are
    // refused.
    self->kwin_owner_ = name_owner(bus.get(), "org.kde.KWin");
    const char* ours = g_dbus_connection_get_unique_name(bus.get());
    // The unique name is put into the watch script's text, so it must pass this check first.
    if (!is_unique_name(ours)) return error("no name of ours on the session bus");

    // Parsed once for the process and shared by every instance; the vtable sends Active calls to
    // method_call.
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable{&KWinWindows::method_call, nullptr, nullptr, {}};
    // self.get() is the user data, so the registration must end before the object does, as the
    // destructor ensures.
    self->registration_ = g_dbus_connection_register_object(bus.get(), kObjectPath, info->interfaces[0], &vtable,
                                                            self.get(), nullptr, e.out());
    if (!self->registration_)
        return error(std::string("cannot serve KWin's reports: ") + (e ? e->message : "unknown reason"));
    // If the script fails, returning destroys self, which unregisters the object again.
    ORVIK_TRY(self->scripting_->run(kWatchScript, replaced(kWatchSource, "@DEST@", ours)));
    return self;
}

KWinWindows::~KWinWindows() {
    // Scripts are unloaded before the object is unregistered, so the watch script stops reporting
    // first.
    scripting_.reset();
    if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

void KWinWindows::method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                              GVariant* args, GDBusMethodInvocation* invocation, gpointer p) {
    auto* self = static_cast<KWinWindows*>(p);
    // Only KWin tells us where windows are.
    if (g_strcmp0(method, "Active") != 0 || self->kwin_owner_.empty() || self->kwin_owner_ != (sender ? sender : "")) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                   "only KWin reports here");
        return;
    }
    const gchar* json = nullptr;
    g_variant_get(args, "(&s)", &json);
    // KWin's call is answered before parsing, so a bad report still gets its reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    try {
        self->take_report(json ? json : "");
    } catch (const std::exception& e) {
        stderr_line("Failed to read KWin's report of the active window: ", e.what());
    }
}

void KWinWindows::take_report(const std::string& json) {
    // Parsing without exceptions turns bad JSON into a discarded value that parse_window_report
    // rejects, so active_ becomes empty.
    const Json parsed = Json::parse(json, nullptr, false);
    std::optional<KWinWindow> now = parse_window_report(parsed);
    // KWin names our windows after the executable; the program's own name is what tells them apart.
    if (now && now->pid == ::getpid()) now->resource_class = g_get_prgname() ? g_get_prgname() : "";
    // UUIDs are compared, so a move of the same window updates active_ without calling activated_,
    // while a change to or from no window does call it.
    const bool other = (now ? now->uuid : std::string()) != (active_ ? active_->uuid : std::string());
    // A number is handed out on first sight, so it is already there when frontmost_application or
    // on_screen_windows needs it.
    if (now && !now->uuid.empty()) number_of(now->uuid);
    active_ = std::move(now);
    if (other && activated_) activated_();
}

std::int64_t KWinWindows::number_of(const std::string& uuid) {
    // try_emplace leaves an existing entry alone, so a UUID keeps its first number; entries are
    // never removed and numbers never reused.
    auto [it, added] = numbers_.try_emplace(uuid, next_number_);
    if (added) ++next_number_;
    return it->second;
}

std::optional<FrontmostApp> KWinWindows::frontmost_application() {
    if (!active_) return std::nullopt;
    // The window id is the UUID's number as decimal text; the name stays empty when KWin gave no
    // class.
    FrontmostApp app{active_->pid, std::nullopt, std::to_string(number_of(active_->uuid))};
    if (!active_->resource_class.empty()) app.name = active_->resource_class;
    return app;
}

bool KWinWindows::runs_terminal(std::int32_t pid) { return linux_proc::holds_pty_master(pid); }

std::vector<WindowEntry> KWinWindows::on_screen_windows() {
    std::vector<WindowEntry> out;
    // No active window or one that is not normal gives an empty list; otherwise it holds only the
    // active window.
    if (!active_ || active_->layer) return out;
    WindowEntry e;
    e.owner_pid = std::int64_t{active_->pid};
    // The bounds are the client surface, not the frame that includes the decorations.
    e.bounds = active_->surface;
    if (!active_->resource_class.empty()) e.owner_name = active_->resource_class;
    e.number = number_of(active_->uuid);
    out.push_back(std::move(e));
    return out;
}

std::optional<Point> KWinWindows::surface_origin(std::int32_t pid) const {
    // Answers only for the pid of the active window.
    if (!active_ || active_->pid != pid) return std::nullopt;
    return Point{active_->surface.x, active_->surface.y};
}

Status KWinWindows::activate_window(std::string_view window_id, std::string_view name) {
    std::int64_t id = 0;
    // window_id must parse wholly as an integer that maps to a known UUID; anything else leaves
    // uuid empty, which is_uuid rejects.
    auto [end, ec] = std::from_chars(window_id.data(), window_id.data() + window_id.size(), id);
    std::string uuid;
    if (ec == std::errc() && end == window_id.data() + window_id.size())
        for (const auto& [u, n] : numbers_)
            if (n == id) uuid = u;
    if (!is_uuid(uuid)) return error("Failed to activate app " + std::string(name) + ": no window " + std::string(window_id));
    // A script of its own each time: KWin runs a loaded script once.
    const std::string script = "orvik-ai-activate-" + std::to_string(++activations_);
    scripting_->unload("orvik-ai-activate-" + std::to_string(activations_ - 1));
    if (Status s = scripting_->run(script, replaced(kActivateSource, "@ID@", uuid)); !s)
        return error("Failed to activate app " + std::string(name) + ": " + s.error());
    return {};
}

// For this program's own windows the class is the program name, as take_report sets it.
Status KWinWindows::activate(std::string_view name) {
    // Only the window we last saw active is known by its application's name.
    if (active_ && active_->resource_class == name)
        return activate_window(std::to_string(number_of(active_->uuid)), name);
    return error("Failed to activate app " + std::string(name) + ": KWin did not say where its window is");
}

}  // namespace orvik::platform::kde
