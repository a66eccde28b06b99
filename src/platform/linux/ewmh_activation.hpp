// Activation: an EWMH _NET_ACTIVE_WINDOW request for a client window by id,
// or for the topmost client whose WM_CLASS names the application. The window manager
// carries it out (raising, restoring, switching desktops as it sees fit).
#pragma once

#include <memory>
#include <string>

#include "platform/app_activator.hpp"
#include "platform/linux/x11_connection.hpp"

namespace orvik::platform::linux_x11 {

class EwmhActivator final : public AppActivator {
public:
    // `open_error` is the reason the connection is missing, when it is.
    EwmhActivator(std::shared_ptr<X11Connection> connection, std::string open_error);
    // "Failed to activate app " + name + ": no window of that name" when no
    // client (minimised ones included) has that class.
    Status activate(std::string_view name) override;
    // "Failed to activate app " + name + ": the window is gone" when no such
    // client window exists any more.
    Status activate_window(std::string_view window_id, std::string_view name) override;

private:
    Status request_activation(::Window target, std::string_view name);
    std::shared_ptr<X11Connection> conn_;
    std::string open_error_;
};

}  // namespace orvik::platform::linux_x11
