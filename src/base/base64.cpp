/*
 * Encodes and decodes standard base64 with '=' padding. Encoding first lets
 * base64_encode_blocks_simd encode a prefix and continues from the byte count it returns. A scalar
 * loop then turns each 12 input bits into two characters through a 4096-entry table, and a final
 * padded group takes a 1- or 2-byte tail. Decoding checks every symbol and the length before
 * allocating output, then refuses padded endings whose unused bits are not zero.
 */
#include "base/base64.hpp"

#include "base/base64_simd.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

namespace orvik {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12 input bits: a 3-byte group is two lookups.
using CharPair = std::array<char, 2>;
// Entry i is the two characters for the 12-bit value i: e.g. 0x041 (65) gives "BB", from 65 >> 6 =
// 1 and 65 & 63 = 1.
constexpr std::array<CharPair, 4096> kPairs = [] {
    std::array<CharPair, 4096> t{};
    for (int i = 0; i < 4096; ++i) t[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
    return t;
}();

constexpr std::array<std::int8_t, 256> kValues = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}();

inline std::uint64_t load_be64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

inline void put_pair(char* out, std::uint32_t index) { std::memcpy(out, kPairs[index].data(), 2); }

inline void encode_group(const unsigned char* in, char* out) {
    std::uint32_t v = (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
    put_pair(out, v >> 12);
    put_pair(out + 2, v & 0xFFF);
}

std::string invalid_symbol(std::string_view text, std::size_t offset) {
    return fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned>(static_cast<unsigned char>(text[offset])),
                       offset);
}

}  // namespace

void base64_encode_into(std::string_view bytes, char* o) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = base64_encode_blocks_simd(in, n, o);
    // Every 3 input bytes already encoded gave 4 characters, so the output pointer advances by i /
    // 3 * 4.
    o += i / 3 * 4;
    // Two groups per 8-byte load; the load reads 2 bytes past the groups.
    for (; i + 14 <= n; i += 12, o += 16) {
        // The bound i + 14 <= n keeps the second load, which reads bytes i+6 to i+13, inside the
        // input; only the top 48 bits of each load are used, giving 16 characters from 12 bytes.
        std::uint64_t a = load_be64(in + i);
        std::uint64_t b = load_be64(in + i + 6);
        put_pair(o, static_cast<std::uint32_t>(a >> 52));
        put_pair(o + 2, static_cast<std::uint32_t>(a >> 40) & 0xFFF);
        put_pair(o + 4, static_cast<std::uint32_t>(a >> 28) & 0xFFF);
        put_pair(o + 6, static_cast<std::uint32_t>(a >> 16) & 0xFFF);
        put_pair(o + 8, static_cast<std::uint32_t>(b >> 52));
        put_pair(o + 10, static_cast<std::uint32_t>(b >> 40) & 0xFFF);
        put_pair(o + 12, static_cast<std::uint32_t>(b >> 28) & 0xFFF);
        put_pair(o + 14, static_cast<std::uint32_t>(b >> 16) & 0xFFF);
    }
    for (; i + 3 <= n; i += 3, o += 4) encode_group(in + i, o);
    if (std::size_t rest = n - i) {
        // The missing bytes are zero, so the kept characters carry zero trailing bits; one byte
        // keeps two characters and adds "==", two bytes keep three and add "=".
        unsigned char last[3] = {in[i], rest == 2 ? in[i + 1] : static_cast<unsigned char>(0), 0};
        encode_group(last, o);
        o[3] = '=';
        if (rest == 1) o[2] = '=';
    }
}

std::string base64_encode(std::string_view bytes) {
    std::string out;
#if defined(__cpp_lib_string_resize_and_overwrite)
    out.resize_and_overwrite(base64_encoded_size(bytes.size()), [&](char* p, std::size_t size) {
        base64_encode_into(bytes, p);
        return size;
    });
#else
    out.resize(base64_encoded_size(bytes.size()));
    base64_encode_into(bytes, out.data());
#endif
    return out;
}

Result<std::string> base64_decode(std::string_view text) {
    const std::size_t n = text.size();
    // Padding may only close the text: find where the symbols end.
    std::size_t symbols = n;
    while (symbols > 0 && n - symbols < 2 && text[symbols - 1] == '=') --symbols;
    // Example: "QQ==" gives symbols 2 and pad 2; at most two '=' are peeled off, so a third '=' is
    // checked as a symbol and refused.
    for (std::size_t i = 0; i < symbols; ++i)
        if (kValues[static_cast<unsigned char>(text[i])] < 0) return error(invalid_symbol(text, i));
    if (n % 4 != 0) return error("Invalid padding: the text must be a whole number of 4-symbol groups.");
    const std::size_t pad = n - symbols;

    std::string out;
    // Three bytes per group less one per '=': e.g. 8 symbols with one '=' give 5 bytes.
    out.resize(n / 4 * 3 - pad);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* o = out.data();
    const std::size_t full = pad ? n - 4 : n;
    for (std::size_t i = 0; i < full; i += 4, o += 3) {
        std::uint32_t v = (std::uint32_t(kValues[in[i]]) << 18) | (std::uint32_t(kValues[in[i + 1]]) << 12) |
                          (std::uint32_t(kValues[in[i + 2]]) << 6) | std::uint32_t(kValues[in[i + 3]]);
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
    }
    if (pad) {
        const std::size_t i = n - 4;
        std::uint32_t v = (std::uint32_t(kValues[in[i]]) << 18) | (std::uint32_t(kValues[in[i + 1]]) << 12);
        if (pad == 1) v |= std::uint32_t(kValues[in[i + 2]]) << 6;
        // A canonical encoder leaves the bits after the last byte zero.
        std::uint32_t trailing = pad == 2 ? (v & 0xFFFF) : (v & 0xFF);
        if (trailing) return error(fmt::format("Invalid last symbol {}, offset {}.",
                                               static_cast<unsigned>(in[i + 3 - pad]), i + 3 - pad));
        o[0] = static_cast<char>(v >> 16);
        if (pad == 1) o[1] = static_cast<char>(v >> 8);
    }
    return out;
}

}  // namespace orvik
