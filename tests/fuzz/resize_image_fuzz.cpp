// Image bytes through decode, the size rules, resampling and PNG encoding.
// Every input must end in a PNG or an error text, never a crash or a leak.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/image_resize.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto png = orvik::platform::resize_image_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (png && png->compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) std::abort();
    if (!png && png.error().empty()) std::abort();
    return 0;
}
