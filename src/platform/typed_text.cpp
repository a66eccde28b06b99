/*
 * Turns answer text into the code points to type: utf8_lossy repairs the bytes, decode reads code
 * points, and characters_to_type folds line breaks and drops control characters.
 */
#include "platform/typed_text.hpp"

#include "platform/utf8_text.hpp"

namespace orvik::platform {
namespace {

// Decodes valid UTF-8 (utf8_lossy made it so).
std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte alone picks the length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, else four.
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < length && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

// Dropped: C0 controls other than LF and tab, plus DEL and the C1 range 0x80 to 0x9F.
bool left_out(char32_t c) { return (c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c < 0xA0); }

}  // namespace

std::u32string characters_to_type(std::string_view text) {
    const std::u32string all = decode(utf8_lossy(text));
    std::u32string out;
    out.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        char32_t c = all[i];
        // For example, "a\r\nb\rc" becomes "a\nb\nc": CR LF counts as one break and a lone CR as
        // another.
        if (c == '\r') {
            if (i + 1 < all.size() && all[i + 1] == '\n') ++i;
            c = '\n';
        }
        if (!left_out(c)) out.push_back(c);
    }
    return out;
}

}  // namespace orvik::platform
