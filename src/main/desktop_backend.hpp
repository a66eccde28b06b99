// The desktop backend of this build, as the composition root needs it: the
// services behind the platform seams, with the window-capture consent asked
// through a native dialog, and window screenshots by the page's window id.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <functional>

#include "base/result.hpp"
#include "platform/desktop.hpp"

namespace orvik {

class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    virtual platform::Desktop& desktop() = 0;
    // Reads the window's image now; the answer writes it as a PNG file in the
    // data folder and gives its path, on any thread (the slow part).
    virtual Result<std::function<Result<std::string>()>> window_screenshot(const std::string& window_id) = 0;
    // What this desktop lacks, as the user would name it ("window screenshots").
    virtual std::vector<std::string> missing_facilities() const { return {}; }
    // Runs `activated` when the desktop activates another window, where it
    // tells (the panel, a layer surface there, keeps the keyboard meanwhile).
    virtual void watch_activation(std::function<void()> activated) { (void)activated; }
};

// `wayland`: the program runs on a Wayland display (the X11 services stay
// off; the app in front comes from the compositor where it tells).
std::unique_ptr<DesktopBackend> make_desktop_backend(const std::filesystem::path& data_dir, bool wayland = false);

}  // namespace orvik
