// Reads the values of a window-list entry the way the capture takes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/window_list.hpp"

namespace orvik::platform {

// A number, only 32- or 64-bit signed integers count. Writes
// "Unsupported Number of typeId: N" or "Unexpected type: N" to standard error
// for values of other types; those count as absent.
std::optional<std::int64_t> read_number(const WindowValue& value);
std::optional<std::string> read_text(const WindowValue& value);
// Only for the bounds of an entry.
std::optional<Rect> read_rect(const WindowValue& value);

}  // namespace orvik::platform
