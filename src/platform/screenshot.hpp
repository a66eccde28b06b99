// The window screenshot a page asked for, handed over as Base64 and removed.
#pragma once

#include <string>

#include "base/result.hpp"

namespace orvik::platform {

// The file's bytes as Base64, unchanged; the file is deleted only after it has
// been read. Only a regular file directly in `folder` (the screenshots folder) is
// read; anything else fails and stays as it is.
Result<std::string> read_screenshot_as_base64(const std::string& path, const std::string& folder);

}  // namespace orvik::platform
