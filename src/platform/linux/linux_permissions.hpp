// The two permissions on an X11 session.
// Accessibility: the accessibility bus can be reached and toolkit
// accessibility is on (org.a11y.Status IsEnabled), both read from the launcher
// at every check; asking switches it on and opens the desktop's accessibility
// settings.
// Screen recording: the user's recorded consent (screen_capture_consent.hpp);
// asking shows the shell's confirmation and records the answer when it comes
// (the onboarding polls the check, as it does for the system pane on macOS).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/screen_capture_consent.hpp"
#include "platform/permission_service.hpp"

namespace orvik::platform::linux_x11 {

struct PermissionHooks {
    // Asks the user whether the program may capture the active window when a
    // prompt is sent, and hands the answer (true: allowed) to `answer`, now or
    // later (a dialog answers on the main loop). Without it, nothing is asked.
    std::function<void(std::function<void(bool allowed)> answer)> ask_screen_capture;
    // Shows the accessibility settings; by default the first settings program
    // of the desktop found on the search path is started.
    std::function<void()> open_accessibility_settings;
};

class LinuxPermissions final : public PermissionService {
public:
    LinuxPermissions(std::string data_folder, PermissionHooks hooks);
    bool accessibility_trusted(bool prompt) override;
    bool screen_capture_allowed() override;
    void open_privacy_pane(PrivacyPane pane) override;

private:
    ScreenCaptureConsent consent_;
    PermissionHooks hooks_;
};

// The program that shows the accessibility settings of the desktop named by
// XDG_CURRENT_DESKTOP (a colon-separated list): GNOME's and KDE's own pages;
// none elsewhere, where switching the bus on is all there is to do.
std::optional<std::vector<std::string>> accessibility_settings_command(std::string_view current_desktop);

// Starts the desktop's accessibility settings without waiting for them; false
// (said on standard error) when this desktop has none or they cannot start.
bool open_desktop_accessibility_settings();

}  // namespace orvik::platform::linux_x11
