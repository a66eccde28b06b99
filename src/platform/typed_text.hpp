// An answer as the keys that type it: one character at a time.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::platform {

// Said where the desktop gives no way to type arbitrary characters.
inline constexpr std::string_view kTypingUnavailable = "Typing is not available on this desktop yet";

// The characters typed for `text` (UTF-8; a broken sequence is U+FFFD): each
// line break (CR LF, CR or LF) is one '\n', a tab stays; every other control
// character is left out, since typed it would be a command in the application
// (Escape, Backspace, Control+letter).
std::u32string characters_to_type(std::string_view text);

}  // namespace orvik::platform
