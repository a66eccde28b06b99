// Text from external programs: raw bytes read as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace orvik::platform {

// Invalid sequences become U+FFFD, one per maximal invalid subpart.
std::string utf8_lossy(std::string_view bytes);

// Strips Unicode white space (White_Space property) from both ends of valid UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace orvik::platform
