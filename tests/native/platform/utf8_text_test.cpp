#include "platform/utf8_text.hpp"

#include <gtest/gtest.h>

namespace orvik {
namespace {

using platform::trim_white_space;
using platform::utf8_lossy;

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    const std::string R = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain é 🙂", "plain é 🙂"},
        {"a\xFF" "b", "a" + R + "b"},
        {"\xE2\x82", R},                      // truncated 3-byte sequence: one replacement
        {"\xE2\x82" "A", R + "A"},
        {"\xC0\xAF", R + R},                  // overlong lead is never valid
        {"\xED\xA0\x80", R + R + R},          // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF0\x9F\x99", R},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out);
}

TEST(TrimWhiteSpace, StripsUnicodeWhiteSpaceAtBothEndsOnly) {
    EXPECT_EQ(trim_white_space(" \t\n\r\v\f a b \u00a0\u2003\u3000\u2028"), "a b");
    EXPECT_EQ(trim_white_space("\u200b x \u200b"), "\u200b x \u200b");  // zero-width space is not white space
    EXPECT_EQ(trim_white_space(" \u00a0 "), "");
    EXPECT_EQ(trim_white_space("é"), "é");
}

}  // namespace
}  // namespace orvik
