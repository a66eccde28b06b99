#include "platform/wayland/wayland_window_screenshots.hpp"

#include <charconv>
#include <memory>

#include "base/paths.hpp"
#include "platform/linux/png_file_writer.hpp"
#include "platform/screenshot_files.hpp"

namespace orvik::platform::wayland {

WaylandWindowScreenshots::WaylandWindowScreenshots(WlrScreencopy* screencopy,
                                                   std::function<std::optional<Rect>(std::int64_t)> window_rect,
                                                   const std::string& data_folder)
    : screencopy_(screencopy),
      window_rect_(std::move(window_rect)),
      consent_(data_folder),
      folder_(screenshots_folder(data_folder)) {
    sweep_screenshots_folder(folder_);
}

Result<linux_x11::PngWrite> WaylandWindowScreenshots::grab(const std::string& window_id) {
    if (!consent_.allowed()) return error("Window capture is not allowed");
    if (!screencopy_ || !window_rect_)
        return error("Window screenshots are not available on this Wayland desktop: it offers no screen copy to programs");
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(window_id.data(), window_id.data() + window_id.size(), id);
    if (ec != std::errc() || end != window_id.data() + window_id.size() || id <= 0)
        return error("Invalid window id: " + window_id);
    std::optional<Rect> area = window_rect_(id);
    if (!area) return error("The window " + window_id + " is not on screen");
    auto image = screencopy_->grab(*area);
    if (!image) return image.take_error();
    if (Status st = make_private_folder(folder_); !st) return st.take_error();
    const std::string name = "window-" + window_id + ".png";
    auto fd = create_screenshot_file(folder_, name);
    if (!fd) return fd.take_error();
    auto shared = std::make_shared<const linux_x11::RgbImage>(std::move(*image));
    return linux_x11::PngWrite([shared, fd = *fd, path = folder_ + "/" + name]() -> Result<std::string> {
        if (Status st = linux_x11::write_png_file(*shared, fd, path); !st) return st.take_error();
        return path;
    });
}

}  // namespace orvik::platform::wayland
