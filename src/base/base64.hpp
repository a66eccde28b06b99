// Standard Base64 (RFC 4648 alphabet, "=" padding, one line, no prefix).
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik {

std::string base64_encode(std::string_view bytes);

// 4 symbols for every 3 bytes, the last group padded.
constexpr std::size_t base64_encoded_size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
// Writes exactly base64_encoded_size(bytes.size()) symbols to `out`.
void base64_encode_into(std::string_view bytes, char* out);

// Canonical text only: complete padding, no white space, no other symbols,
// zero bits after the last byte.
Result<std::string> base64_decode(std::string_view text);

}  // namespace orvik
