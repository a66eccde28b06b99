/*
 * Builds small PNG and TIFF files byte by byte for tests, and reads a PNG's header back. make_png
 * lays out unfiltered scanlines, zlib_stored wraps them in stored deflate blocks with an Adler-32
 * trailer, and put_chunk frames each chunk with a big-endian length and a CRC-32.
 * make_png_claiming keeps the header layout but carries almost no pixel data. make_float_tiff puts
 * the pixels first and its directory after them.
 */
#include "support/test_images.hpp"

#include <array>
#include <cstring>

namespace orvik::testing {
namespace {

// Most significant byte first: 0x01020304 appends 01 02 03 04, the order PNG uses for lengths,
// sizes and CRCs.
void put_be32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s));
}

// Low byte first, as stored deflate block lengths need and as the TIFF writer below uses
// throughout.
void put_le16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
}

void put_le32(std::string& out, std::uint32_t v) {
    put_le16(out, static_cast<std::uint16_t>(v));
    put_le16(out, static_cast<std::uint16_t>(v >> 16));
}

// Reflected CRC-32 as PNG uses it, over data from index from to the end; the table is built once
// on the first call, and the register starts and ends inverted.
std::uint32_t crc32(const std::string& data, std::size_t from) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < data.size(); ++i) c = table[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The CRC covers the type and body but not the length, which is why start is taken only after the
// length is written. An empty body, as for IEND, gives length 0 and a CRC over the four type bytes
// alone.
void put_chunk(std::string& png, const char* type, const std::string& body) {
    put_be32(png, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = png.size();
    png.append(type, 4);
    png.append(body);
    put_be32(png, crc32(png, start));
}

// zlib stream of stored blocks.
std::string zlib_stored(const std::string& raw) {
    std::string z = "\x78\x01";
    std::size_t pos = 0;
    do {
        // A stored block holds at most 65535 bytes because its length field is 16 bits, so 70000
        // raw bytes become a block of 65535 and a final one of 4465. The do-while still emits one
        // empty final block when raw is empty.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        // 1 marks the final block; stored blocks have zero type bits, so this byte is the whole
        // block header.
        z.push_back(pos + n == raw.size() ? 1 : 0);
        put_le16(z, static_cast<std::uint16_t>(n));
        put_le16(z, static_cast<std::uint16_t>(~n));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes, appended big-endian; empty input leaves a = 1 and b = 0,
    // giving 1.
    std::uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z, (b << 16) | a);
    return z;
}

int channels_of(PngColour c) {
    switch (c) {
        case PngColour::Grey: return 1;
        case PngColour::GreyAlpha: return 2;
        case PngColour::Rgb: return 3;
        case PngColour::Rgba: return 4;
    }
    // Reached only for a value outside the four enumerators.
    return 1;
}

}  // namespace

std::string make_png(int width, int height, PngColour colour, int bit_depth,
                     const std::function<std::uint16_t(int, int, int)>& sample) {
    const int channels = channels_of(colour);
    std::string raw;
    // One filter byte plus the samples per row: width 4 Rgb at 8 bits reserves 1 + 12 = 13 bytes a
    // row.
    raw.reserve(static_cast<std::size_t>(height) * (1 + width * channels * bit_depth / 8));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // At 16 bits the high byte goes first; at any other depth only the low byte is
                // written, one byte per sample.
                const std::uint16_t v = sample(x, y, c);
                if (bit_depth == 16) raw.push_back(static_cast<char>(v >> 8));
                raw.push_back(static_cast<char>(v));
            }
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put_be32(ihdr, static_cast<std::uint32_t>(width));
    put_be32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.push_back(static_cast<char>(bit_depth));
    // The enum's underlying value is written as the IHDR colour type byte.
    ihdr.push_back(static_cast<char>(colour));
    ihdr.append(3, '\0');  // deflate, adaptive filtering, no interlace
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", "");
    return png;
}

std::string make_png(int width, int height, PngColour colour, int bit_depth) {
    const int max = bit_depth == 16 ? 65535 : 255;
    return make_png(width, height, colour, bit_depth, [=](int x, int y, int c) {
        // Channel 3 exists only for Rgba and channel 1 is alpha only for GreyAlpha; both get the
        // maximum, fully opaque.
        if (c == 3 || (colour == PngColour::GreyAlpha && c == 1)) return static_cast<std::uint16_t>(max);
        // At 8 bits pixel (2, 1) channel 1 gets (14 + 3 + 50) % 256 = 67; the long casts keep
        // large coordinates from overflowing int.
        return static_cast<std::uint16_t>((static_cast<long>(x) * 7 + static_cast<long>(y) * 3 + c * 50) % (max + 1));
    });
}

std::string make_png_claiming(std::uint32_t width, std::uint32_t height, PngColour colour, int bit_depth) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr.push_back(static_cast<char>(bit_depth));
    ihdr.push_back(static_cast<char>(colour));
    ihdr.append(3, '\0');
    put_chunk(png, "IHDR", ihdr);
    // The data is one zero filter byte, a single row without samples, whatever width and height
    // the header declares.
    put_chunk(png, "IDAT", zlib_stored(std::string(1, '\0')));
    put_chunk(png, "IEND", "");
    return png;
}

std::string make_float_tiff(int width, int height) {
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(width) * height * 4;
    std::string t = "II*";
    t.push_back('\0');
    // The pixels start right after the 8-byte header, so the directory's offset is 8 plus the
    // pixel bytes.
    put_le32(t, 8 + data_bytes);  // the IFD follows the pixel data
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Values rise from 0 at the top-left: in a 4 by 4 image pixel (3, 3) is 6 / 8 = 0.75.
            float v = static_cast<float>(x + y) / static_cast<float>(width + height);
            char bytes[4];
            std::memcpy(bytes, &v, 4);
            t.append(bytes, 4);
        }
    struct Tag {
        std::uint16_t id, type;
        std::uint32_t value;
    };
    // Entries are in ascending id order, each with count 1; the one valued 8 gives where the
    // pixels start and the one valued data_bytes their length.
    const Tag tags[] = {
        {256, 4, static_cast<std::uint32_t>(width)}, {257, 4, static_cast<std::uint32_t>(height)},
        {258, 3, 32}, {259, 3, 1}, {262, 3, 1}, {273, 4, 8}, {277, 3, 1},
        {278, 4, static_cast<std::uint32_t>(height)}, {279, 4, data_bytes}, {339, 3, 3},
    };
    put_le16(t, static_cast<std::uint16_t>(std::size(tags)));
    for (const Tag& g : tags) {
        put_le16(t, g.id);
        put_le16(t, g.type);
        put_le32(t, 1);
        // Type 3 values fill the first two bytes of the four-byte value field and are padded with
        // zero; other types fill all four.
        if (g.type == 3) {
            put_le16(t, static_cast<std::uint16_t>(g.value));
            put_le16(t, 0);
        } else {
            put_le32(t, g.value);
        }
    }
    put_le32(t, 0);
    return t;
}

std::optional<PngHeader> read_png_header(const std::string& png) {
    // 33 bytes is the 8-byte signature, 4-byte length, 4-byte type, 13-byte IHDR body and 4-byte
    // CRC; only the signature and the type are checked.
    if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(png[at + i]);
        return v;
    };
    // Width and height are big-endian at offsets 16 and 20; depth and colour are single bytes at
    // 24 and 25.
    return PngHeader{be32(16), be32(20), static_cast<std::uint8_t>(png[24]),
                     static_cast<PngColour>(static_cast<std::uint8_t>(png[25]))};
}

}  // namespace orvik::testing
