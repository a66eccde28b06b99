/*
 * Forwards the permission commands to the Desktop's PermissionService, adding nothing but the
 * prompt flag and the pane to open.
 */
#include "platform/permissions.hpp"

namespace orvik::platform {

bool check_accessibility(Desktop& d) { return d.permissions.accessibility_trusted(false); }

void request_accessibility(Desktop& d) {
    (void)d.permissions.accessibility_trusted(true);
    d.permissions.open_privacy_pane(PrivacyPane::Accessibility);
}

bool check_screen_recording(Desktop& d) { return d.permissions.screen_capture_allowed(); }

void request_screen_recording(Desktop& d) { d.permissions.open_privacy_pane(PrivacyPane::ScreenRecording); }

}  // namespace orvik::platform
