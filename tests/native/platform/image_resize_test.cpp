/*
 * Checks the image resizing path end to end. It covers the rule that maps a width and height to a
 * target size, and the byte and base64 entry points that decode, resize and re-encode a PNG. It
 * also covers the error texts those entry points give for bad or unsupported input, loading the
 * image library by soname, and the Lanczos-3 stretch of raw pixel buffers. Parameterised cases
 * build synthetic PNGs of a given size, colour type and bit depth, then read back the header of
 * the result. The stretch tests build PixelBuffers directly with a helper that fills every sample
 * with one value.
 */
#include "platform/image_resize.hpp"

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "platform/image_size_rules.hpp"
#include "platform/lanczos3_stretch.hpp"
#include "platform/vips_library.hpp"
#include "support/test_images.hpp"

namespace orvik {
namespace {

using platform::ImageSize;
using testing::PngColour;

// The table expects three rules: a long side over 2000 is scaled to 2000, a short side that would
// then fall below 768 is raised to 768, and an image whose shorter side is under 512 is left
// unchanged. For 3000 x 1000 the scale 2000/3000 gives 666.7, which is raised to 768.
TEST(ImageSizeRules, Table) {
    const std::pair<ImageSize, ImageSize> cases[] = {
        {{3000, 1000}, {2000, 768}},   // 666.7 is raised to 768
        {{1000, 3000}, {768, 2000}},
        {{4000, 3000}, {2000, 1500}},
        {{1500, 1200}, {1500, 1200}},  // both within 2000
        {{2000, 2000}, {2000, 2000}},
        {{2001, 2001}, {2000, 2000}},
        {{2016, 819}, {2000, 813}},    // 812.5 in float rounds away from zero
        {{819, 2016}, {813, 2000}},
        {{10000, 600}, {2000, 768}},   // elongated: the shorter side is stretched
        {{511, 5000}, {511, 5000}},    // under 512: kept as it is
        {{5000, 300}, {5000, 300}},
        {{100, 50}, {100, 50}},
    };
    // The streamed input size names the failing case, since the pair itself prints poorly.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(platform::resized_size(in.width, in.height), out) << in.width << " x " << in.height;
}

// One parameterised case holds the input size, the PNG colour type and bit depth, and the size the
// resized PNG must have.
struct ResizeCase {
    int width, height;
    PngColour colour;
    int depth;
    int out_width, out_height;
};

// gtest calls this overload to print a parameter in failure messages, so a failing case shows its
// dimensions and format instead of raw bytes.
void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " colour " << int(c.colour) << " depth " << c.depth;
}

class ResizeImage : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeImage, GivesAPngOfTheRuledSizeInTheSameFormat) {
    const ResizeCase& c = GetParam();
    const std::string input = testing::make_png(c.width, c.height, c.colour, c.depth);
    auto png = platform::resize_image_bytes(input);
    ASSERT_TRUE(png) << png.error();
    auto header = testing::read_png_header(*png);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, static_cast<std::uint32_t>(c.out_width));
    EXPECT_EQ(header->height, static_cast<std::uint32_t>(c.out_height));
    // The colour type and bit depth must survive the resize, so a 16-bit greyscale input must come
    // back as 16-bit greyscale.
    EXPECT_EQ(header->colour, c.colour);
    EXPECT_EQ(header->bit_depth, c.depth);
    // The output must be smaller than the generated input even when the size is unchanged, as in
    // the 300 x 200 case.
    EXPECT_LT(png->size(), input.size()) << "re-encoded with compression";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeImage,
    ::testing::Values(ResizeCase{3000, 1000, PngColour::Rgb, 8, 2000, 768},
                      ResizeCase{1000, 3000, PngColour::Grey, 8, 768, 2000},
                      ResizeCase{4000, 3000, PngColour::Grey, 8, 2000, 1500},
                      ResizeCase{1500, 1200, PngColour::Rgba, 8, 1500, 1200},
                      ResizeCase{300, 200, PngColour::Rgb, 8, 300, 200}));

// For 2600 x 520 the scale 2000/2600 gives a height of 400, which is raised to 768, so the width
// shrinks while the height grows.
INSTANTIATE_TEST_SUITE_P(
    Formats, ResizeImage,
    ::testing::Values(ResizeCase{600, 600, PngColour::Grey, 16, 600, 600},
                      ResizeCase{2400, 900, PngColour::Rgba, 16, 2000, 768},
                      ResizeCase{2600, 520, PngColour::Rgb, 16, 2000, 768},  // one axis shrinks, one grows
                      ResizeCase{3000, 600, PngColour::GreyAlpha, 8, 2000, 768},
                      ResizeCase{600, 2600, PngColour::GreyAlpha, 16, 768, 2000}));

// resize_image takes and returns base64 text; 700 x 600 already meets the rule, so the width comes
// back as 700.
TEST(ResizeImageBase64, AnswersBase64Png) {
    auto out = platform::resize_image(base64_encode(testing::make_png(700, 600)));
    ASSERT_TRUE(out) << out.error();
    auto png = base64_decode(*out);
    ASSERT_TRUE(png);
    EXPECT_EQ(testing::read_png_header(*png)->width, 700u);
}

TEST(ResizeImageBase64, RefusesNonCanonicalBase64) {
    std::string b64 = base64_encode(testing::make_png(600, 600));
    // Stripping the padding only changes the text if the encoding has some, which this assertion
    // guarantees.
    ASSERT_NE(b64.find('='), std::string::npos);
    // There are three variants: missing padding, a data URL prefix, and a line break after 76
    // characters. Each must be refused with an error that begins with "Invalid ".
    const std::string cases[] = {
        b64.substr(0, b64.find('=')),
        "data:image/png;base64," + b64,
        b64.substr(0, 76) + "\n" + b64.substr(76),
    };
    for (const std::string& text : cases) {
        auto r = platform::resize_image(text);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error().rfind("Invalid ", 0), 0u) << r.error();
    }
}

// The float samples decode, but the PNG encoder refuses them, and the error names the sample
// format and band count.
TEST(ResizeImageBytes, FloatImageIsRefusedByTheEncoder) {
    auto r = platform::resize_image_bytes(testing::make_float_tiff(600, 600));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The PNG encoder does not support this pixel format: 32-bit float samples, 1 band");
}

TEST(ResizeImageBytes, UndecodableBytesAnswerTheDecoderText) {
    auto r = platform::resize_image_bytes("not an image at all");
    ASSERT_FALSE(r);
    // The decoder's own message is passed through unchanged as the error text.
    EXPECT_EQ(r.error(), "VipsForeignLoad: buffer is not in a known format");

    // Half of a valid PNG must fail with libpng's read error rather than yield a partly filled
    // image.
    std::string truncated = testing::make_png(600, 600);
    truncated.resize(truncated.size() / 2);
    r = platform::resize_image_bytes(truncated);
    ASSERT_FALSE(r) << "a truncated image is not padded out";
    EXPECT_EQ(r.error(), "vipspng: libpng read error");
}

// The SVG text is refused even though it declares 600 x 600; only the start of the error text is
// checked.
TEST(ResizeImageBytes, VectorFormatsAreNotLoaded) {
    auto r = platform::resize_image_bytes(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="600"><rect width="600" height="600"/></svg>)");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("The image format is not supported", 0), 0u) << r.error();
}

TEST(ResizeImageBytes, DeclaredGiantIsRefusedBeforeDecoding) {
    // 60000 x 60000 with four 16-bit samples per pixel is 60000 * 60000 * 8 = 28.8e9 bytes, far
    // above the 512 MiB limit named in the message.
    auto r = platform::resize_image_bytes(testing::make_png_claiming(60000, 60000, PngColour::Rgba, 16));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The image is too large: 60000 x 60000 needs more than 512 MiB");
}

TEST(VipsLibrary, AMissingLibraryOrFunctionIsTheErrorText) {
    const std::pair<const char*, std::string> cases[] = {
        {"libvips-absent.so.42", "libvips-absent.so.42: cannot open shared object file: No such file or directory"},
        {"libz.so.1", "undefined symbol: vips_init"},  // opens, but is another library
    };
    for (const auto& [soname, why] : cases) {
        // A file that cannot be opened and a library without vips_init both give the fixed prefix
        // followed by the loader's own text.
        auto lib = platform::open_vips_library(soname);
        ASSERT_FALSE(lib) << soname;
        EXPECT_EQ(lib.error().rfind("The image library could not be loaded: ", 0), 0u) << lib.error();
        EXPECT_NE(lib.error().find(why), std::string::npos) << lib.error();
    }
}

// Builds a w x h buffer with bands samples per pixel, each sample bytes wide and equal to value,
// filled row after row.
platform::PixelBuffer constant(int w, int h, int bands, int bytes, std::uint16_t value) {
    platform::PixelBuffer p{w, h, bands, bytes, {}};
    for (int i = 0; i < w * h * bands; ++i) {
        // Two-byte samples are written low byte first, so 77 becomes 77, 0 and 65535 becomes 0xFF,
        // 0xFF.
        if (bytes == 2) {
            p.data.push_back(static_cast<std::uint8_t>(value));  // native little-endian
            p.data.push_back(static_cast<std::uint8_t>(value >> 8));
        } else {
            p.data.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return p;
}

// A flat image must stay exactly flat after stretching, including at 0, 255 and 65535, where any
// rounding error or overshoot would show; only the stretched axis changes to 11.
TEST(Lanczos3Stretch, KeepsFlatImagesFlatAtTheSampleLimits) {
    for (auto [bytes, value] : {std::pair{1, 255}, std::pair{2, 65535}, std::pair{2, 0}, std::pair{1, 77}}) {
        for (auto axis : {platform::Axis::Horizontal, platform::Axis::Vertical}) {
            auto in = constant(7, 5, 3, bytes, static_cast<std::uint16_t>(value));
            auto out = platform::lanczos3_stretch(in, axis, 11);
            EXPECT_EQ(out.width, axis == platform::Axis::Horizontal ? 11 : 7);
            EXPECT_EQ(out.height, axis == platform::Axis::Vertical ? 11 : 5);
            EXPECT_EQ(out.data, constant(out.width, out.height, 3, bytes, static_cast<std::uint16_t>(value)).data);
        }
    }
}

TEST(Lanczos3Stretch, IsCentredAndClampsRinging) {
    // A symmetric step 0 | 255 | 0 must stay symmetric; ringing stays within 0..255.
    platform::PixelBuffer in{9, 1, 1, 1, {0, 0, 0, 255, 255, 255, 0, 0, 0}};
    // With a centred mapping, output 6 of 13 lands on input 4 of 9, so output i and 12 - i must
    // match. The Lanczos lobes that would overshoot below 0 or above 255 next to the step must be
    // clamped.
    auto out = platform::lanczos3_stretch(in, platform::Axis::Horizontal, 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(out.data[i], out.data[12 - i]) << i;
    EXPECT_EQ(out.data[6], 255);
    EXPECT_EQ(out.data[0], 0);
}

}  // namespace
}  // namespace orvik
