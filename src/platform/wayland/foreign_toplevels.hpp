// The windows as the compositor lists them to task bars (wlroots'
// foreign-toplevel management): each one's app id, title and whether it is
// the activated one, and activation through our seat. Where no IPC of the
// compositor's says more (Hyprland, river, Sway without its socket), the app
// in front, its window and the focus check come from here. The protocol
// gives no pid and no geometry: the pid is looked up by the app id, and no
// window is placed on the screen. Window ids are ours, one per toplevel, as
// decimal text. Main thread only.
#pragma once

#include <glib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_activator.hpp"
#include "platform/window_list.hpp"
#include "platform/wayland/wayland_connection.hpp"
#include "platform/workspace.hpp"

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace orvik::platform::wayland {

// The process of the app with that app id; 0 when it cannot be told.
using PidOfAppId = std::function<std::int32_t(const std::string& app_id)>;

class ForeignToplevels final : public Workspace, public WindowList, public AppActivator {
public:
    // Null when the compositor offers no foreign-toplevel management or no seat.
    static std::unique_ptr<ForeignToplevels> create(WaylandConnection& connection, PidOfAppId pid_of);
    ~ForeignToplevels() override;
    ForeignToplevels(const ForeignToplevels&) = delete;
    ForeignToplevels& operator=(const ForeignToplevels&) = delete;

    std::optional<FrontmostApp> frontmost_application() override;
    bool runs_terminal(std::int32_t pid) override;
    // The window in front: the activated one, else the one activated last
    // (while a layer surface holds the keyboard none is). Without bounds: the
    // protocol has none.
    std::vector<WindowEntry> on_screen_windows() override;
    Status activate(std::string_view name) override;
    Status activate_window(std::string_view window_id, std::string_view name) override;

    // Runs on the main loop, after the events that made another window the activated one.
    void on_activated(std::function<void()> activated) { activated_ = std::move(activated); }

    struct Toplevel;
    // From a window's own events: its state after `done` (activated since the last one,
    // though perhaps let go again already), and its end.
    void committed(Toplevel& toplevel, bool newly_activated);
    void closed(Toplevel& toplevel);

private:
    ForeignToplevels(WaylandConnection& connection, zwlr_foreign_toplevel_manager_v1* manager, PidOfAppId pid_of);
    static void on_toplevel(void* self, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle);
    static void on_finished(void* self, zwlr_foreign_toplevel_manager_v1*);
    Toplevel* activated_toplevel();
    std::int32_t pid_of(Toplevel& toplevel);
    Status activate(Toplevel& toplevel, std::string_view name);

    WaylandConnection& conn_;
    zwlr_foreign_toplevel_manager_v1* manager_;
    PidOfAppId pid_of_;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    std::uint64_t next_id_ = 1;
    // Bumped at each activation, so the most recent one of an app is known.
    std::uint64_t activations_ = 0;
    std::function<void()> activated_;
    guint idle_ = 0;
};

}  // namespace orvik::platform::wayland
