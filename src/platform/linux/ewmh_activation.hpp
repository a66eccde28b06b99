// Activation by application name: an EWMH _NET_ACTIVE_WINDOW request for the
// topmost client whose WM_CLASS names that application. The window manager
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

private:
    std::shared_ptr<X11Connection> conn_;
    std::string open_error_;
};

}  // namespace orvik::platform::linux_x11
