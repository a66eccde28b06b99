// The fixed set of windows, created when the event loop starts.
#pragma once

#include <array>
#include <string_view>

#include "shell/window_labels.hpp"

namespace orvik::shell {

struct WindowSpec {
    std::string_view label;
    std::string_view title;
    double width;  // logical points
    double height;
    bool visible;
    bool decorations;
    bool transparent;
    bool always_on_top;
    bool skip_taskbar;
    bool shadow;
    bool resizable;
    bool centered;
};

// The first entry's web view is the one the others are related to.
inline constexpr std::array<WindowSpec, 3> kWindowSet{{
    {kMainWindow, "Orvik AI", 550, 104, false, false, true, true, true, false, true, false},
    {kWelcomeWindow, "Welcome to Orvik AI", 700, 600, true, true, false, false, false, true, false, true},
    {kSettingsWindow, "Settings - Orvik AI", 500, 600, false, true, false, false, false, true, false, true},
}};

}  // namespace orvik::shell
