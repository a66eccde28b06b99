// Sway's IPC framing: "i3-ipc", then the payload length and the message type
// as native-endian 32-bit integers, then the JSON payload. Events carry the
// high bit in their type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvik::platform::sway {

enum class IpcType : std::uint32_t { RunCommand = 0, Subscribe = 2, GetTree = 4, GetConfig = 9, GetInputs = 100 };
inline constexpr std::uint32_t kEventFlag = 0x80000000u;
inline constexpr std::uint32_t kBindingEvent = kEventFlag | 5u;

inline constexpr std::size_t kHeaderSize = 14;
// A larger payload is a broken stream, not a tree.
inline constexpr std::uint32_t kMaxPayload = 64u << 20;

std::string encode_message(std::uint32_t type, std::string_view payload);

struct Header {
    std::uint32_t type = 0;
    std::uint32_t length = 0;
};
// nullopt unless `bytes` starts with a whole header of ours.
std::optional<Header> decode_header(std::string_view bytes);

}  // namespace orvik::platform::sway
