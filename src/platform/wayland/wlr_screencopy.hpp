// A rectangle of the screen as the user sees it, through the compositor's
// screen-copy protocol (wlroots'): what a window shows, read from the output
// that holds it. Main thread; each grab waits for the compositor's frame.
#pragma once

#include <memory>
#include <vector>

#include "base/result.hpp"
#include "platform/geometry.hpp"
#include "platform/linux/png_file_writer.hpp"
#include "platform/wayland/wayland_connection.hpp"

struct zwlr_screencopy_manager_v1;
struct zxdg_output_manager_v1;
struct wl_shm;
struct wl_output;

namespace orvik::platform::wayland {

class WlrScreencopy {
public:
    // Null when the compositor offers no screen copy.
    static std::unique_ptr<WlrScreencopy> create(WaylandConnection& connection);
    ~WlrScreencopy();

    // `area` in logical points of the desktop's layout; it must lie on one output.
    Result<linux_x11::RgbImage> grab(const Rect& area);

    struct Output;

private:
    explicit WlrScreencopy(WaylandConnection& connection);
    WaylandConnection& conn_;
    zwlr_screencopy_manager_v1* manager_ = nullptr;
    zxdg_output_manager_v1* xdg_outputs_ = nullptr;
    wl_shm* shm_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace orvik::platform::wayland
