// The application in front: the client that holds the keyboard focus, named
// by WM_CLASS like the window list, so names compare.
#pragma once

#include <memory>

#include "platform/linux/x11_connection.hpp"
#include "platform/workspace.hpp"

namespace orvik::platform::linux_x11 {

class X11Workspace final : public Workspace {
public:
    explicit X11Workspace(std::shared_ptr<X11Connection> connection);
    std::optional<FrontmostApp> frontmost_application() override;
    bool runs_terminal(std::int32_t pid) override;

private:
    std::shared_ptr<X11Connection> conn_;
};

// The client window in front: the one holding the input focus, else
// _NET_ACTIVE_WINDOW.
std::optional<::Window> frontmost_client(X11Connection& c);

}  // namespace orvik::platform::linux_x11
