// The window-screenshot facility on a Wayland desktop: the window's
// rectangle read through screen copy, with the user's consent as on X11,
// written as a PNG into the screenshots folder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "platform/geometry.hpp"
#include "platform/linux/screen_capture_consent.hpp"
#include "platform/linux/x11_window_screenshot.hpp"
#include "platform/wayland/wlr_screencopy.hpp"

namespace orvik::platform::wayland {

class WaylandWindowScreenshots {
public:
    // `window_rect` finds a window's surface on the layout by its id (the
    // compositor's); `screencopy` is null where the compositor offers none.
    WaylandWindowScreenshots(WlrScreencopy* screencopy, std::function<std::optional<Rect>(std::int64_t)> window_rect,
                             const std::string& data_folder);
    // The pixels are read now; the answer writes the file (the slow part).
    Result<linux_x11::PngWrite> grab(const std::string& window_id);

private:
    WlrScreencopy* screencopy_;
    std::function<std::optional<Rect>(std::int64_t)> window_rect_;
    linux_x11::ScreenCaptureConsent consent_;
    std::string folder_;
};

}  // namespace orvik::platform::wayland
