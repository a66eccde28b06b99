/*
 * Reads UTF-8 byte by byte. valid_sequence checks the single sequence at a position. utf8_lossy
 * copies valid sequences and puts one U+FFFD for each invalid subpart. trim_white_space uses
 * valid_sequence and decode_at to strip white space from both ends, stopping at the first invalid
 * or non-space code point.
 */
#include "platform/utf8_text.hpp"

#include <cstdint>

namespace orvik::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence at s[i], or 0 when invalid; `consumed` is the
// size of the maximal subpart to replace when invalid.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
    auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t c = b(i);
    consumed = 1;
    if (c < 0x80) return 1;
    std::size_t need;
    // lo and hi narrow the second byte only: after E0 it must be at least A0 (no overlongs), after
    // ED at most 9F (no surrogates), after F0 at least 90, and after F4 at most 8F (nothing above
    // U+10FFFF).
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return 0;
        std::uint8_t t = b(i + k);
        std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (t < l || t > h) return 0;
        // consumed grows with each good byte, so a cut-off sequence is replaced only once. For
        // example, E2 82 then 'A' gives consumed 2, so the output is one U+FFFD and then 'A'.
        consumed = k + 1;
    }
    return need + 1;
}

// Decodes the code point ending at or starting at a valid position.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t len) {
    auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[k])); };
    switch (len) {
        case 1: return b(i);
        case 2: return ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F);
        case 3: return ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
        default: return ((b(i) & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    }
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed;
        std::size_t len = valid_sequence(bytes, i, consumed);
        if (len) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out.append(kReplacement);
            // consumed is at least 1, so the loop always advances.
            i += consumed;
        }
    }
    return out;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t consumed;
        std::size_t len = valid_sequence(text, begin, consumed);
        // An invalid sequence stops the trim just as a non-space character does.
        if (!len || !is_white_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        std::size_t consumed;
        std::size_t len = valid_sequence(text, start, consumed);
        if (len != end - start || !is_white_space(decode_at(text, start, len))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace orvik::platform
