/*
 * Checks parsing of key chord text into a KeyChord and back, plus the clipboard helpers that pick
 * the text of the clipboard contents and cut oversized contents down to their text targets.
 */
#include <gtest/gtest.h>

#include "platform/clipboard.hpp"
#include "platform/key_chords.hpp"

namespace orvik {
namespace {

using platform::KeyChord;

// Modifier names match in any case, and "control" is accepted for ctrl. An empty key, an empty
// modifier, or an unknown modifier such as hyper is refused. The CONTROL+Alt+Super+y case shows
// the field order ctrl, shift, alt, super, key.
TEST(KeyChordText, ParsesModifiersInAnyCaseAndRefusesWhatIsNotAChord) {
    struct Case {
        const char* text;
        std::optional<KeyChord> chord;
    };
    const Case cases[] = {
        {"ctrl+shift+v", KeyChord{true, true, false, false, "v"}},
        {"Shift+Insert", KeyChord{false, true, false, false, "Insert"}},
        {"CONTROL+Alt+Super+y", KeyChord{true, false, true, true, "y"}},
        {"v", KeyChord{false, false, false, false, "v"}},
        {"", std::nullopt},
        {"ctrl+", std::nullopt},
        {"+v", std::nullopt},
        {"ctrl++", std::nullopt},
        {"hyper+v", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = platform::parse_key_chord(c.text);
        EXPECT_EQ(parsed.ok(), c.chord.has_value()) << c.text;
        if (parsed && c.chord) {
            EXPECT_EQ(*parsed, *c.chord) << c.text;
            // Printing a parsed chord and parsing that text again must give the same chord.
            EXPECT_EQ(platform::parse_key_chord(platform::to_string(*parsed)).value(), *c.chord) << "round trip";
        }
    }
}

TEST(ClipboardContents, TextIsTheMostPreciseTextTargetAndOversizedContentsKeepOnlyText) {
    // The four targets hold 40 + 5 + 4 + 30 = 79 bytes in all.
    platform::ClipboardContents c{{{"image/png", "image/png", 8, std::string(40, 'p')},
                                   {"STRING", "STRING", 8, "latin"},
                                   {"UTF8_STRING", "UTF8_STRING", 8, "utf8"},
                                   {"text/html", "text/html", 8, std::string(30, 'h')}}};
    // UTF8_STRING is chosen over STRING even though STRING comes first; empty contents give empty
    // text.
    EXPECT_EQ(platform::text_of(c), "utf8");
    EXPECT_EQ(platform::text_of({}), "");
    // A limit of 79 fits the total exactly, so nothing is removed and false is returned.
    EXPECT_FALSE(platform::keep_within(c, 79));
    EXPECT_EQ(c.targets.size(), 4u);
    ::testing::internal::CaptureStderr();
    // At 78 the contents no longer fit, so a note goes to stderr and only the two text targets
    // remain, in their original order.
    EXPECT_TRUE(platform::keep_within(c, 78));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Clipboard kept as text only: 79 bytes in all exceed the 78 bytes kept\n");
    ASSERT_EQ(c.targets.size(), 2u);
    EXPECT_EQ(c.targets[0].name, "STRING");
    EXPECT_EQ(c.targets[1].name, "UTF8_STRING");
}

}  // namespace
}  // namespace orvik
