#include "platform/wayland/foreign_toplevels.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/linux/process_terminals.hpp"
#include "platform/utf8_text.hpp"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace orvik::platform::wayland {

// One window as last announced; what arrives before `done` is pending.
struct ForeignToplevels::Toplevel {
    ForeignToplevels* owner = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::uint64_t id = 0;
    std::string app_id, title;
    bool activated = false;
    std::uint64_t activated_at = 0;
    // Looked up once it is known (the app may register with the accessibility bus late).
    std::int32_t pid = 0;
    std::string pending_app_id, pending_title;
    bool pending_activated = false;
    // Activated at some state since the last `done`, though maybe not at the last: the
    // compositor sends each state at once and `done` once for all.
    bool activated_since_done = false;
    bool seen_done = false;
    ~Toplevel() {
        if (handle) zwlr_foreign_toplevel_handle_v1_destroy(handle);
    }
};

namespace {

Status failed(std::string_view name, const std::string& detail) {
    return error("Failed to activate app " + std::string(name) + ": " + detail);
}

bool has_activated(wl_array* states) {
    const auto* begin = static_cast<const std::uint32_t*>(states->data);
    const auto* end = begin + states->size / sizeof(std::uint32_t);
    return std::find(begin, end, std::uint32_t{ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED}) != end;
}

const zwlr_foreign_toplevel_handle_v1_listener kHandleListener{
    .title = [](void* p, zwlr_foreign_toplevel_handle_v1*,
                const char* title) { static_cast<ForeignToplevels::Toplevel*>(p)->pending_title = utf8_lossy(title); },
    .app_id = [](void* p, zwlr_foreign_toplevel_handle_v1*,
                 const char* app_id) { static_cast<ForeignToplevels::Toplevel*>(p)->pending_app_id = utf8_lossy(app_id); },
    .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    .state =
        [](void* p, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
            auto* t = static_cast<ForeignToplevels::Toplevel*>(p);
            t->pending_activated = has_activated(states);
            t->activated_since_done = t->activated_since_done || t->pending_activated;
        },
    .done =
        [](void* p, zwlr_foreign_toplevel_handle_v1*) {
            auto* t = static_cast<ForeignToplevels::Toplevel*>(p);
            const bool newly = t->activated_since_done && !t->activated;
            t->app_id = t->pending_app_id;
            t->title = t->pending_title;
            t->activated = t->pending_activated;
            t->activated_since_done = false;
            t->seen_done = true;
            t->owner->committed(*t, newly);
        },
    .closed = [](void* p, zwlr_foreign_toplevel_handle_v1*) {
        auto* t = static_cast<ForeignToplevels::Toplevel*>(p);
        t->owner->closed(*t);
    },
    .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

}  // namespace

std::unique_ptr<ForeignToplevels> ForeignToplevels::create(WaylandConnection& connection, PidOfAppId pid_of) {
    if (!connection.seat()) return nullptr;
    auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        connection.bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
    if (!manager) return nullptr;
    return std::unique_ptr<ForeignToplevels>(new ForeignToplevels(connection, manager, std::move(pid_of)));
}

ForeignToplevels::ForeignToplevels(WaylandConnection& connection, zwlr_foreign_toplevel_manager_v1* manager,
                                   PidOfAppId pid_of)
    : conn_(connection), manager_(manager), pid_of_(std::move(pid_of)) {
    static const zwlr_foreign_toplevel_manager_v1_listener listener{&on_toplevel, &on_finished};
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
    // Every window there is, with its first state.
    conn_.roundtrip();
}

ForeignToplevels::~ForeignToplevels() {
    if (idle_) g_source_remove(idle_);
    toplevels_.clear();
    if (manager_) {
        // The compositor's `finished` would come to a proxy already gone: libwayland drops it.
        zwlr_foreign_toplevel_manager_v1_stop(manager_);
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    }
    conn_.flush();
}

void ForeignToplevels::on_toplevel(void* p, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<ForeignToplevels*>(p);
    auto t = std::make_unique<Toplevel>();
    t->owner = self;
    t->handle = handle;
    t->id = self->next_id_++;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, t.get());
    self->toplevels_.push_back(std::move(t));
}

void ForeignToplevels::on_finished(void* p, zwlr_foreign_toplevel_manager_v1* manager) {
    auto* self = static_cast<ForeignToplevels*>(p);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    self->manager_ = nullptr;
}

void ForeignToplevels::committed(Toplevel& toplevel, bool newly_activated) {
    if (!newly_activated) return;
    toplevel.activated_at = ++activations_;
    // Told after this dispatch: the listener may ask for the app in front, which reads the connection again.
    if (activated_ && !idle_)
        idle_ = g_idle_add(
            [](gpointer p) -> gboolean {
                auto* self = static_cast<ForeignToplevels*>(p);
                self->idle_ = 0;
                if (self->activated_) self->activated_();
                return G_SOURCE_REMOVE;
            },
            this);
}

void ForeignToplevels::closed(Toplevel& toplevel) {
    std::erase_if(toplevels_, [&](const std::unique_ptr<Toplevel>& t) { return t.get() == &toplevel; });
}

ForeignToplevels::Toplevel* ForeignToplevels::activated_toplevel() {
    // The state as it stands now, not as last dispatched.
    conn_.roundtrip();
    Toplevel* latest = nullptr;
    for (const auto& t : toplevels_) {
        if (t->seen_done && t->activated) return t.get();
        if (t->activated_at && (!latest || t->activated_at > latest->activated_at)) latest = t.get();
    }
    // While a layer surface (our panel) holds the keyboard no window is activated; a window
    // focused meanwhile is activated for a moment and let go again (Sway 1.7). The window
    // activated last is the one the user is at.
    return latest;
}

std::int32_t ForeignToplevels::pid_of(Toplevel& toplevel) {
    if (toplevel.pid == 0 && pid_of_ && !toplevel.app_id.empty()) toplevel.pid = pid_of_(toplevel.app_id);
    return toplevel.pid;
}

std::optional<FrontmostApp> ForeignToplevels::frontmost_application() {
    Toplevel* t = activated_toplevel();
    if (!t) return std::nullopt;
    FrontmostApp front{pid_of(*t), std::nullopt, std::to_string(t->id)};
    if (!t->app_id.empty()) front.name = t->app_id;
    return front;
}

bool ForeignToplevels::runs_terminal(std::int32_t pid) { return pid > 0 && linux_proc::holds_pty_master(pid); }

std::vector<WindowEntry> ForeignToplevels::on_screen_windows() {
    std::vector<WindowEntry> out;
    Toplevel* t = activated_toplevel();
    if (!t) return out;
    WindowEntry e;
    e.owner_pid = std::int64_t{pid_of(*t)};
    if (!t->app_id.empty()) e.owner_name = t->app_id;
    e.number = static_cast<std::int64_t>(t->id);
    out.push_back(std::move(e));
    return out;
}

Status ForeignToplevels::activate(Toplevel& toplevel, std::string_view name) {
    if (!conn_.seat()) return failed(name, "the desktop has no seat");
    zwlr_foreign_toplevel_handle_v1_activate(toplevel.handle, conn_.seat());
    conn_.flush();
    return {};
}

Status ForeignToplevels::activate_window(std::string_view window_id, std::string_view name) {
    std::uint64_t id = 0;
    auto [end, ec] = std::from_chars(window_id.data(), window_id.data() + window_id.size(), id);
    if (ec != std::errc() || end != window_id.data() + window_id.size() || id == 0)
        return failed(name, "no window " + std::string(window_id));
    conn_.roundtrip();
    for (const auto& t : toplevels_)
        if (t->id == id) return activate(*t, name);
    return failed(name, "its window is closed");
}

Status ForeignToplevels::activate(std::string_view name) {
    conn_.roundtrip();
    Toplevel* latest = nullptr;
    for (const auto& t : toplevels_)
        if (t->app_id == name && (!latest || t->activated_at > latest->activated_at)) latest = t.get();
    if (!latest) return failed(name, "no window of it is open");
    return activate(*latest, name);
}

}  // namespace orvik::platform::wayland
