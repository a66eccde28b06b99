// Lower case for protocol text (header names, hosts, key names): ASCII only,
// whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace orvik {

inline std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace orvik
