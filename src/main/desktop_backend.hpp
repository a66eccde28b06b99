// The desktop backend of this build, as the composition root needs it: the
// services behind the platform seams, with the window-capture consent asked
// through a native dialog, and window screenshots by the page's window id.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/desktop.hpp"

namespace orvik {

class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    virtual platform::Desktop& desktop() = 0;
    // The window's image as a PNG file in the data folder; its path.
    virtual Result<std::string> window_screenshot(const std::string& window_id) = 0;
};

std::unique_ptr<DesktopBackend> make_desktop_backend(const std::filesystem::path& data_dir);

}  // namespace orvik
