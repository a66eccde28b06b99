// Where System Settings shows each privacy permission, for the macOS backend.
#pragma once

#include <string_view>

#include "platform/permission_service.hpp"

namespace orvik::platform::macos {

inline constexpr std::string_view kAccessibilityPaneAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
inline constexpr std::string_view kScreenRecordingPaneAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

constexpr std::string_view privacy_pane_address(PrivacyPane pane) {
    return pane == PrivacyPane::Accessibility ? kAccessibilityPaneAddress : kScreenRecordingPaneAddress;
}

}  // namespace orvik::platform::macos
