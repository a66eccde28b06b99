// The privacy permissions the program needs: Accessibility (read the focused
// element, post key strokes) and Screen Recording (window screenshots).
#pragma once

namespace orvik::platform {

enum class PrivacyPane { Accessibility, ScreenRecording };

class PermissionService {
public:
    virtual ~PermissionService() = default;
    // With `prompt` the system may ask the user; without it, it never does.
    virtual bool accessibility_trusted(bool prompt) = 0;
    // Never asks the user.
    virtual bool screen_capture_allowed() = 0;
    // Shows where the user grants the permission; the outcome is not reported.
    virtual void open_privacy_pane(PrivacyPane pane) = 0;
};

}  // namespace orvik::platform
