#include "shell/gtk/web_view_settings.hpp"

namespace orvik::gtk {

void apply_web_view_settings(WebKitWebView* view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Without a compositing manager the panel's backdrop blur has nothing
    // of the desktop to blur, and compositing costs the web process ~60 MB.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // No script reads or writes the clipboard; the page writes through the
    // native `clipboard.write_text` facility instead.
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
}

}  // namespace orvik::gtk
