// Makes an event's JSON text parseable when a server split a character between
// events: stray bytes inside strings are carried through the parser as private
// code points and turned back into the same bytes afterwards, so the character
// comes out whole once the next event's bytes follow it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik::devservice {

// Length of the well-formed UTF-8 sequence starting at s[i], or 0.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

struct RepairedJson {
    std::string text;
    bool carries_bytes = false;  // restore_carried_bytes is needed on its strings
};

// Inside string literals: ill-formed bytes become carried bytes, and lone
// surrogate escapes become U+FFFD. Outside them nothing changes.
RepairedJson repair_json_text(std::string_view json);

std::string restore_carried_bytes(std::string_view text);

}  // namespace orvik::devservice
