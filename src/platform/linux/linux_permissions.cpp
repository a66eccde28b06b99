#include "platform/linux/linux_permissions.hpp"

#include <string>
#include <vector>

#include "base/spawn.hpp"
#include "base/stderr_line.hpp"
#include "platform/linux/a11y_bus.hpp"

namespace orvik::platform::linux_x11 {

LinuxPermissions::LinuxPermissions(std::string data_folder, PermissionHooks hooks)
    : consent_(std::move(data_folder)), hooks_(std::move(hooks)) {
    if (!hooks_.open_accessibility_settings) hooks_.open_accessibility_settings = [] { open_desktop_accessibility_settings(); };
}

bool LinuxPermissions::accessibility_trusted(bool prompt) {
    // Asked of the launcher every time (two short calls, which also start a launcher
    // that is not running yet): a copy kept from its signals stayed "off" after the
    // switch was turned on elsewhere until a signal came, and some launchers send none.
    if (!linux_atspi::a11y_bus_address()) return false;
    if (prompt) {
        if (Status st = linux_atspi::set_a11y_enabled(true); !st)
            stderr_line("Failed to switch on accessibility: ", st.error());
    }
    auto on = linux_atspi::a11y_enabled();
    return on && *on;
}

bool LinuxPermissions::screen_capture_allowed() { return consent_.allowed(); }

void LinuxPermissions::open_privacy_pane(PrivacyPane pane) {
    if (pane == PrivacyPane::Accessibility) {
        hooks_.open_accessibility_settings();
        return;
    }
    if (!hooks_.ask_screen_capture) return;
    hooks_.ask_screen_capture([consent = consent_](bool allowed) mutable {
        if (Status st = consent.record(allowed); !st)
            stderr_line("Failed to record the screen capture answer: ", st.error());
    });
}

bool open_desktop_accessibility_settings() {
    const std::vector<std::vector<std::string>> candidates = {
        {"gnome-control-center", "universal-access"},
        {"systemsettings", "kcm_access"},
        {"xfce4-accessibility-settings"},
        {"mate-at-properties"},
    };
    for (const auto& argv : candidates)
        if (spawn_detached(argv)) return true;
    return false;
}

}  // namespace orvik::platform::linux_x11
