// The on-screen client windows, front to back, from the window manager's
// stacking list (_NET_CLIENT_LIST_STACKING).
#pragma once

#include <memory>
#include <optional>

#include "platform/linux/x11_connection.hpp"
#include "platform/window_list.hpp"

namespace orvik::platform::linux_x11 {

class X11WindowList final : public WindowList {
public:
    // `connection` may be null (the display could not be opened): the list is
    // then empty.
    explicit X11WindowList(std::shared_ptr<X11Connection> connection);
    // Viewable clients only (not minimised, not on another desktop), desktop
    // windows excluded. Bounds are the client area in logical points.
    std::vector<WindowEntry> on_screen_windows() override;

private:
    std::shared_ptr<X11Connection> conn_;
};

// The client area of `w` in root coordinates, physical pixels; nullopt when
// the window is gone.
std::optional<Rect> client_area_pixels(X11Connection& c, ::Window w);

}  // namespace orvik::platform::linux_x11
