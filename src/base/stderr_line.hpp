// Diagnostics that no caller receives: one line on standard error, "prefix" + text.
#pragma once

#include <string_view>

namespace orvik {
void stderr_line(std::string_view prefix, std::string_view text);
}
