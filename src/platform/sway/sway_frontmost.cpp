/*
 * Answers workspace and window-list questions by fetching the whole Sway layout tree through
 * read_tree, on a new connection for each call, and reading the focused or visible windows from
 * it. Any IPC failure becomes nullopt or an empty list rather than an error.
 */
#include "platform/sway/sway_frontmost.hpp"

#include "platform/linux/process_terminals.hpp"
#include "platform/sway/sway_ipc.hpp"
#include "platform/sway/sway_tree.hpp"

namespace orvik::platform::sway {
namespace {

std::optional<Json> read_tree(const std::string& socket) {
    auto ipc = SwayIpc::connect(socket);
    if (!ipc) return std::nullopt;
    auto tree = ipc->request(IpcType::GetTree);
    if (!tree) return std::nullopt;
    return std::move(*tree);
}

}  // namespace

std::optional<FrontmostApp> SwayWorkspace::frontmost_application() {
    auto tree = read_tree(socket_);
    if (!tree) return std::nullopt;
    auto w = focused_window(*tree);
    if (!w) return std::nullopt;
    // The container id, as decimal text, is the window id that SwayActivator::activate_window
    // parses back. The name stays nullopt when app_name is empty.
    FrontmostApp app{w->pid, std::nullopt, std::to_string(w->con_id)};
    if (!w->app_name.empty()) app.name = w->app_name;
    return app;
}

std::optional<Point> SwayWorkspace::surface_origin(std::int32_t pid) {
    auto tree = read_tree(socket_);
    if (!tree) return std::nullopt;
    // Only visible windows are searched, so a pid whose windows are all hidden gets nullopt.
    for (const SwayWindow& w : visible_windows(*tree))
        if (w.pid == pid) return Point{w.surface.x, w.surface.y};
    return std::nullopt;
}

std::optional<Rect> SwayWorkspace::window_surface(std::int64_t con_id) {
    auto tree = read_tree(socket_);
    if (!tree) return std::nullopt;
    for (const SwayWindow& w : visible_windows(*tree))
        if (w.con_id == con_id) return w.surface;
    return std::nullopt;
}

// Decided from the process's terminals, not from the layout tree.
bool SwayWorkspace::runs_terminal(std::int32_t pid) { return linux_proc::holds_pty_master(pid); }

std::vector<WindowEntry> SwayWindowList::on_screen_windows() {
    std::vector<WindowEntry> out;
    auto tree = read_tree(socket_);
    if (!tree) return out;
    // Each visible window becomes one entry, numbered by its container id.
    for (const SwayWindow& w : visible_windows(*tree)) {
        WindowEntry e;
        e.owner_pid = std::int64_t{w.pid};
        e.bounds = w.surface;
        if (!w.app_name.empty()) e.owner_name = w.app_name;
        e.number = w.con_id;
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace orvik::platform::sway
