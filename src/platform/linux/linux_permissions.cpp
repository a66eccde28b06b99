#include "platform/linux/linux_permissions.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "base/ascii_lower.hpp"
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

std::optional<std::vector<std::string>> accessibility_settings_command(std::string_view current_desktop) {
    while (!current_desktop.empty()) {
        const auto end = current_desktop.find(':');
        const std::string name = ascii_lower(current_desktop.substr(0, end));
        // Started on another desktop, these settings programs crash or show nothing.
        if (name == "gnome") return std::vector<std::string>{"gnome-control-center", "universal-access"};
        if (name == "kde") return std::vector<std::string>{"systemsettings", "kcm_access"};
        if (end == std::string_view::npos) break;
        current_desktop.remove_prefix(end + 1);
    }
    return std::nullopt;
}

bool open_desktop_accessibility_settings() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    auto argv = accessibility_settings_command(desktop ? desktop : "");
    if (!argv) {
        stderr_line("Accessibility switched on: ", "this desktop has no accessibility settings to open, and nothing else is needed");
        return false;
    }
    if (Status started = spawn_detached(*argv); !started) {
        stderr_line("Failed to open the accessibility settings: ", started.error());
        return false;
    }
    return true;
}

}  // namespace orvik::platform::linux_x11
