/*
 * Checks the encoder and decoder in four ways: fixed vectors both ways, random round trips over
 * many lengths, every byte value against a scalar encoding built here, and the exact error text
 * for each kind of non-canonical input. The decoder answers a result that is either the bytes or
 * an error string, so each refusal is matched word for word.
 */
#include "base/base64.hpp"

#include <gtest/gtest.h>

#include <random>

namespace orvik {
namespace {

using ::orvik::base64_decode;
using orvik::base64_encode;

TEST(Base64, StandardVectors) {
    // The plain lengths 0 to 6 cover each remainder mod 3. One leftover byte gives two '=' ("f" to
    // "Zg=="), two give one '=', none give none. The last pair checks that '+' and '/' are
    // produced and read back.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64_encode(plain), encoded);
        auto back = base64_decode(encoded);
        ASSERT_TRUE(back) << encoded << ": " << back.error();
        EXPECT_EQ(*back, plain);
    }
}

TEST(Base64, RoundTripsEveryLengthAroundTheBlockSizes) {
    // A fixed seed makes a failing length repeat with the same bytes.
    std::mt19937 rng(7);
    // Short inputs take the scalar loop only; longer ones the vector blocks, then the tail.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n < 200; ++n) lengths.push_back(n);
    // 4096, 4097 and 4098 leave remainders of 1, 2 and 0 mod 3, and 65543 leaves 2, so a long run
    // ends on each tail case.
    for (std::size_t n : {1000u, 4096u, 4097u, 4098u, 65536u + 7u}) lengths.push_back(n);
    for (std::size_t n : lengths) {
        std::string bytes(n, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        const std::string text = base64_encode(bytes);
        // Four symbols per started group of three bytes: n = 4 gives (4 + 2) / 3 * 4 = 8.
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        auto back = base64_decode(text);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, bytes) << n;
    }
}

TEST(Base64, EveryByteValueInEveryPositionOfAGroup) {
    // 256 values in each of the 3 positions, long enough for the vector path.
    std::string bytes;
    for (int pos = 0; pos < 3; ++pos)
        for (int v = 0; v < 256; ++v) {
            // The two untouched positions hold a fixed filler byte, so only one byte varies per
            // group.
            std::string group(3, '\x5A');
            group[pos] = static_cast<char>(v);
            bytes += group;
        }
    // 3 × 256 groups make 2304 bytes, a multiple of 3, so the expected text has no padding.
    std::string expected;
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The three bytes are packed into 24 bits, high byte first. The next loop then takes 6
        // bits at shifts 18, 12, 6 and 0 as alphabet indices.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) expected.push_back(kAlphabet[(v >> s) & 63]);
    }
    EXPECT_EQ(base64_encode(bytes), expected);
}

TEST(Base64, DecoderRefusesAnythingButCanonicalText) {
    // A length that is not a multiple of 4 is refused before any symbol is looked at. Otherwise
    // the first bad byte is named by value and offset, and '=' is only taken at the end of the
    // final group. The last two cases refuse unused low bits that are not zero. In "Zh==", 'h' is
    // index 33, and 33 & 15 = 1. In "Zm9=", '9' is index 61, and 61 & 3 = 1.
    const std::pair<const char*, const char*> refused[] = {
        {"Zg", "Invalid padding: the text must be a whole number of 4-symbol groups."},
        {"Zm8", "Invalid padding: the text must be a whole number of 4-symbol groups."},
        {"Zm9vYg=", "Invalid padding: the text must be a whole number of 4-symbol groups."},
        {"data:image/png;base64,Zm9v", "Invalid symbol 58, offset 4."},
        {"Zm9v\n", "Invalid symbol 10, offset 4."},
        {"Zm 9v", "Invalid symbol 32, offset 2."},
        {" Zm9v", "Invalid symbol 32, offset 0."},
        {"Zm9v\r\nYmFy", "Invalid symbol 13, offset 4."},
        {"Zm=v", "Invalid symbol 61, offset 2."},
        {"Zg==Zg==", "Invalid symbol 61, offset 2."},
        {"Z===", "Invalid symbol 61, offset 1."},
        {"====", "Invalid symbol 61, offset 0."},
        {"Zm9-", "Invalid symbol 45, offset 3."},
        {"Zh==", "Invalid last symbol 104, offset 1."},
        {"Zm9=", "Invalid last symbol 57, offset 2."},
    };
    for (const auto& [text, message] : refused) {
        auto r = base64_decode(text);
        // ASSERT stops at the first text wrongly accepted, since error() would not hold a message
        // then.
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error(), message) << text;
    }
}

}  // namespace
}  // namespace orvik
