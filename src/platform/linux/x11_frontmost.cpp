#include "platform/linux/x11_frontmost.hpp"

#include "platform/linux/process_terminals.hpp"
#include "platform/linux/x11_properties.hpp"

#include <string>

namespace orvik::platform::linux_x11 {

std::optional<::Window> frontmost_client(X11Connection& c) {
    // The input focus first: when the panel loses the focus, the window
    // manager updates _NET_ACTIVE_WINDOW only after the new client already
    // has it, so the property can still name the panel at that moment.
    ::Window focus = None;
    int revert = 0;
    {
        X11ErrorTrap trap(c);
        XGetInputFocus(c.display(), &focus, &revert);
    }
    if (focus != None && focus != PointerRoot) {
        if (auto client = client_containing(c, focus)) return client;
    }
    return active_window(c);
}

X11Workspace::X11Workspace(std::shared_ptr<X11Connection> connection) : conn_(std::move(connection)) {}

std::optional<FrontmostApp> X11Workspace::frontmost_application() {
    if (!conn_) return std::nullopt;
    auto w = frontmost_client(*conn_);
    if (!w) return std::nullopt;
    FrontmostApp app;
    app.pid = static_cast<std::int32_t>(window_pid(*conn_, *w).value_or(0));
    app.name = window_class(*conn_, *w);
    app.window_id = std::to_string(*w);
    return app;
}

bool X11Workspace::runs_terminal(std::int32_t pid) { return linux_proc::holds_pty_master(pid); }

}  // namespace orvik::platform::linux_x11
