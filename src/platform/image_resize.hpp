// Brings an image to the size rules and answers it as PNG.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::platform {

// Base64 in, Base64 PNG out; fails with the decoder's or encoder's text.
Result<std::string> resize_image(std::string_view base64_image);

// The same on raw bytes: any supported raster format in, PNG bytes out.
Result<std::string> resize_image_bytes(std::string_view image_bytes);

}  // namespace orvik::platform
