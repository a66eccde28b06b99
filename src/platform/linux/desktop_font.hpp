// The height of a line of text in the desktop's font, for an application that
// places its text without saying how high it is.
#pragma once

#include <optional>

namespace orvik::platform::linux_x11 {

// In screen pixels; nullopt when the toolkit settings name no usable font.
std::optional<double> desktop_line_height();

}  // namespace orvik::platform::linux_x11
