/*
 * Passes the path and the folder to take_screenshot_file and base64-encodes the bytes it returns.
 */
#include "platform/screenshot.hpp"

#include "base/base64.hpp"
#include "platform/screenshot_files.hpp"

namespace orvik::platform {

Result<std::string> read_screenshot_as_base64(const std::string& path, const std::string& folder) {
    auto bytes = take_screenshot_file(path, folder);
    // A failure from take_screenshot_file is passed on unchanged, and nothing is encoded.
    if (!bytes) return bytes.take_error();
    return base64_encode(*bytes);
}

}  // namespace orvik::platform
