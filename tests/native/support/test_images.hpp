// Image files written by hand, independent of the image library under test:
// PNG with stored (uncompressed) deflate blocks, and a plain float TIFF.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvik::testing {

enum class PngColour : std::uint8_t { Grey = 0, Rgb = 2, GreyAlpha = 4, Rgba = 6 };

// `sample(x, y, channel)` gives each sample; 16-bit samples are written big-endian.
std::string make_png(int width, int height, PngColour colour, int bit_depth,
                     const std::function<std::uint16_t(int x, int y, int channel)>& sample);
// A gradient that gives the resampler something to do.
std::string make_png(int width, int height, PngColour colour = PngColour::Rgb, int bit_depth = 8);

// A well-formed PNG whose header declares the size but whose data is one empty row.
std::string make_png_claiming(std::uint32_t width, std::uint32_t height, PngColour colour, int bit_depth);

// One band of 32-bit float samples.
std::string make_float_tiff(int width, int height);

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    PngColour colour = PngColour::Grey;
};

// The IHDR of a PNG; nullopt when the bytes do not start like one.
std::optional<PngHeader> read_png_header(const std::string& png);

}  // namespace orvik::testing
