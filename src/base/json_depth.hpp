// Nesting depth of JSON text, measured before parsing: the JSON library parses
// any depth but prints and compares recursively, so a deep document from outside
// would overflow the stack long after it was accepted.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvik {

// Deep enough for every document the program writes or reads.
inline constexpr std::size_t kMaxJsonDepth = 64;

// True when arrays and objects in `text` nest deeper than `limit` (brackets inside
// strings do not count). Linear, and needs no valid JSON.
bool json_nested_deeper_than(std::string_view text, std::size_t limit = kMaxJsonDepth);

}  // namespace orvik
