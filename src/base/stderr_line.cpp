#include "base/stderr_line.hpp"

#include <cstdio>
#include <string>

namespace orvik {
void stderr_line(std::string_view prefix, std::string_view text) {
    std::string line;
    line.reserve(prefix.size() + text.size() + 1);
    line.append(prefix).append(text).push_back('\n');
    // One write keeps the line whole when several threads report at once.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
}  // namespace orvik
