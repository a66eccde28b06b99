// Standard Base64 (RFC 4648 alphabet, "=" padding, one line, no prefix).
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::platform {

std::string base64_encode(std::string_view bytes);

// Canonical text only: complete padding, no white space, no other symbols,
// zero bits after the last byte.
Result<std::string> base64_decode(std::string_view text);

}  // namespace orvik::platform
