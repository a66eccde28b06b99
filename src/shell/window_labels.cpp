/*
 * Lists the three window labels in a static array, so the span returned stays valid after each
 * call.
 */
#include "shell/window_labels.hpp"

#include <array>

namespace orvik::shell {

std::span<const std::string_view> window_labels() {
    static constexpr std::array<std::string_view, 3> kLabels{kMainWindow, kWelcomeWindow, kSettingsWindow};
    return kLabels;
}

}  // namespace orvik::shell
