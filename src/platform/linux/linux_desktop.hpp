// The X11/AT-SPI backend assembled: every desktop service the portable
// algorithms use, plus the window-screenshot facility. Lives on the main
// thread for the whole run; GTK must be initialised before the clipboard is used.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.hpp"
#include "platform/linux/atspi_accessibility.hpp"
#include "platform/linux/ewmh_activation.hpp"
#include "platform/linux/glib_clock.hpp"
#include "platform/linux/gtk_selections.hpp"
#include "platform/linux/linux_permissions.hpp"
#include "platform/linux/posix_process_runner.hpp"
#include "platform/linux/x11_frontmost.hpp"
#include "platform/linux/x11_pointer.hpp"
#include "platform/linux/x11_window_list.hpp"
#include "platform/linux/x11_window_screenshot.hpp"
#include "platform/linux/xtest_keyboard.hpp"

namespace orvik::platform::linux_x11 {

struct LinuxDesktopOptions {
    // The per-user data folder (data_dir(app id), base/paths.hpp).
    std::string data_folder;
    PermissionHooks permission_hooks;
    // Physical pixels per logical point as the window toolkit sees the
    // screen, so that the pointer and window bounds share its coordinates.
    std::function<int()> scale_factor = {};
    // Set on a Wayland desktop: no X11 connection (an XWayland one would see
    // only XWayland's windows), and the app in front and the window list
    // from that desktop's own source where it has one.
    std::string no_x11_reason = {};
    Workspace* workspace = nullptr;
    WindowList* windows = nullptr;
};

class LinuxDesktop {
public:
    // Never fails: without a display the X11 services answer nothing and
    // report the reason (display_error) where they can.
    explicit LinuxDesktop(LinuxDesktopOptions options);

    Desktop& desktop() { return desktop_; }
    // Writes the window's image as a PNG under the data folder and answers
    // its path; refused without the user's consent to window capture.
    Result<std::string> capture_window_png(unsigned long window_id) { return screenshots_.capture(window_id); }
    // The same, with the encoding and writing left to the answer (see grab_window_png).
    Result<PngWrite> grab_window_png(unsigned long window_id) { return screenshots_.grab(window_id); }
    linux_atspi::AtspiAccessibility& accessibility() { return accessibility_; }
    const std::string& display_error() const { return display_error_; }

private:
    std::string display_error_;
    std::shared_ptr<X11Connection> conn_;
    X11WindowList windows_;
    X11Workspace workspace_;
    linux_atspi::AtspiAccessibility accessibility_;
    X11Pointer pointer_;
    XTestKeyboard keyboard_;
    PosixProcessRunner processes_;
    GtkSelections clipboard_;
    EwmhActivator activator_;
    LinuxPermissions permissions_;
    GlibClock clock_;
    X11WindowScreenshots screenshots_;
    Desktop desktop_;
};

}  // namespace orvik::platform::linux_x11
