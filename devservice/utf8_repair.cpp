/*
 * Repairs the JSON text of one stream event so a parser accepts it, and undoes the repair on the
 * parsed strings. repair_json_text tracks only whether it is inside a string literal; there, each
 * invalid UTF-8 byte becomes a surrogate-pair escape for U+10FE00 plus the byte.
 * restore_carried_bytes later turns the four-byte UTF-8 form of those code points back into the
 * original bytes. Both sides use utf8_sequence_length to decide what is well formed.
 */
#include "utf8_repair.hpp"

#include <cstdint>

namespace orvik::devservice {
namespace {

// A carried byte b travels as U+10FE00 + b (plane 16, private use).
constexpr std::uint32_t kCarryBase = 0x10FE00;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape at s[i], or -1.
long escape_unit(std::string_view s, std::size_t i) {
    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
    long v = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        int h = hex_value(s[k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    // C0, C1 and F5 to FF never start a sequence; the lead byte's payload bits seed cp, e.g. E2
    // gives 2.
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2, cp = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF) n = 3, cp = b0 & 0x0F;
    else if (b0 >= 0xF0 && b0 <= 0xF4) n = 4, cp = b0 & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong three- and four-byte forms, code points past U+10FFFF and encoded surrogates are
    // rejected; two-byte overlongs are already excluded by the range starting at C2.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

RepairedJson repair_json_text(std::string_view s) {
    static constexpr char digits[] = "0123456789abcdef";
    RepairedJson out;
    out.text.reserve(s.size());
    bool in_string = false;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (!in_string) {
            if (c == '"') in_string = true;
            out.text += c;
            ++i;
            continue;
        }
        if (c == '"') {
            in_string = false;
            out.text += c;
            ++i;
        } else if (c == '\\') {
            long unit = escape_unit(s, i);
            // A high surrogate is kept with its low partner as one 12-character pair; alone it is
            // replaced, and only its own six characters are consumed so the next escape is read
            // afresh.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                long low = escape_unit(s, i + 6);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    out.text.append(s.substr(i, 12));
                    i += 12;
                } else {
                    out.text += "\\ufffd";
                    i += 6;
                }
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                out.text += "\\ufffd";
                i += 6;
            } else {
                std::size_t n = unit >= 0 ? 6 : 2;  // a malformed escape is left for the parser to refuse
                out.text.append(s.substr(i, n));
                i += n;
            }
        } else if (static_cast<unsigned char>(c) < 0x80) {
            out.text += c;
            ++i;
        } else if (std::size_t n = utf8_sequence_length(s, i); n > 0) {
            out.text.append(s.substr(i, n));
            i += n;
        } else {
            unsigned char b = static_cast<unsigned char>(c);
            out.text += "\\udbff\\ude";  // the surrogate pair of kCarryBase + b
            out.text += digits[b >> 4];
            out.text += digits[b & 0xF];
            out.carries_bytes = true;
            ++i;
        }
    }
    return out;
}

std::string restore_carried_bytes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (i + 4 <= s.size() && static_cast<unsigned char>(s[i]) == 0xF4 && utf8_sequence_length(s, i) == 4) {
            std::uint32_t cp = ((static_cast<unsigned char>(s[i]) & 0x07u) << 18) |
                               ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                               ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) |
                               (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            // Only U+10FE80 to U+10FEFF are turned back, each into its single byte; any other
            // four-byte sequence is copied one byte at a time by the fallthrough.
            if (cp >= kCarryBase + 0x80 && cp <= kCarryBase + 0xFF) {
                out += static_cast<char>(cp - kCarryBase);
                i += 4;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

}  // namespace orvik::devservice
