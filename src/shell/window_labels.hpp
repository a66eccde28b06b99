// The labels of the fixed window set; pages choose their view by them.
#pragma once

#include <span>
#include <string_view>

namespace orvik::shell {

inline constexpr std::string_view kMainWindow = "main";          // the prompt panel
inline constexpr std::string_view kWelcomeWindow = "welcome";    // onboarding
inline constexpr std::string_view kSettingsWindow = "settings";  // preferences

// In the order the windows are created.
std::span<const std::string_view> window_labels();

}  // namespace orvik::shell
