// 8-bit RGB rows written as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvik::platform::linux_x11 {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3, rows top to bottom
};

// Fast compression: a screenshot is read back and sent at once. Writes to the open
// descriptor `fd` and closes it; `path` names the file in errors, and is removed
// when the write fails.
Status write_png_file(const RgbImage& image, int fd, const std::string& path);

}  // namespace orvik::platform::linux_x11
