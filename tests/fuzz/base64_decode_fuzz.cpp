// The decoder takes only canonical text, so whatever it accepts must encode
// back to exactly the same text, and every byte string must survive a round trip.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto decoded = orvik::base64_decode(input)) {
        if (orvik::base64_encode(*decoded) != input) std::abort();
    }
    auto back = orvik::base64_decode(orvik::base64_encode(input));
    if (!back || *back != input) std::abort();
    return 0;
}
