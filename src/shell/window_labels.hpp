// The labels of the fixed window set (shell/window_set.hpp); pages choose
// their view by them.
#pragma once

#include <string_view>

namespace orvik::shell {

inline constexpr std::string_view kMainWindow = "main";          // the prompt panel
inline constexpr std::string_view kWelcomeWindow = "welcome";    // onboarding
inline constexpr std::string_view kSettingsWindow = "settings";  // preferences

}  // namespace orvik::shell
