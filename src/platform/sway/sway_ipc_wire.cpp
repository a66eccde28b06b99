/*
 * Frames Sway IPC messages and reads back their headers: encode_message writes the magic, the
 * length, the type and the payload, and decode_header checks the magic and the size cap before the
 * caller reads a payload of `length` bytes.
 */
#include "platform/sway/sway_ipc_wire.hpp"

#include <cstring>

namespace orvik::platform::sway {
namespace {
constexpr std::string_view kMagic = "i3-ipc";
}

std::string encode_message(std::uint32_t type, std::string_view payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string out(kMagic);
    // The length comes before the type, and both are copied in the machine's own byte order.
    out.append(reinterpret_cast<const char*>(&length), 4);
    out.append(reinterpret_cast<const char*>(&type), 4);
    out.append(payload);
    return out;
}

std::optional<Header> decode_header(std::string_view bytes) {
    if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    Header h;
    // The six magic bytes put the length at offsets 6 to 9 and the type at 10 to 13, which makes
    // up the 14 bytes of kHeaderSize.
    std::memcpy(&h.length, bytes.data() + 6, 4);
    std::memcpy(&h.type, bytes.data() + 10, 4);
    if (h.length > kMaxPayload) return std::nullopt;
    return h;
}

}  // namespace orvik::platform::sway
