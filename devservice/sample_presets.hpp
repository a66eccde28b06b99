// The preset list served when no --presets file is given (sample_presets.json).
#pragma once

#include <string_view>

namespace orvik::devservice {
std::string_view sample_presets_text();
}
