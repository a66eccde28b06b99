// Lanczos-3 enlargement along one axis, in the image's own sample format.
// The reduction side is libvips' `reduce`, which refuses factors below 1; an
// elongated image whose shorter side is raised to 768 needs this direction.
#pragma once

#include <cstdint>
#include <vector>

namespace orvik::platform {

enum class Axis { Horizontal, Vertical };

// Interleaved samples of 1 or 2 bytes (native byte order), rows packed.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    int bands = 0;
    int bytes_per_sample = 1;
    std::vector<std::uint8_t> data;
};

// `new_length` is at least the current length along `axis`.
PixelBuffer lanczos3_stretch(const PixelBuffer& in, Axis axis, int new_length);

}  // namespace orvik::platform
