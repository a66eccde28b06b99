/*
 * Checks parse_shortcut and shortcut_text. Modifiers given in any order and case are written back
 * with Ctrl before Alt and Shift before Super, key names are normalized, and texts that could be
 * ordinary typing or name no key are refused.
 */
#include <gtest/gtest.h>

#include "shell/shortcut_text.hpp"

using namespace orvik::shell;

TEST(ShortcutText, ReadsWhatItWritesAndNamesModifiersInOneOrder) {
    const struct {
        const char* given;
        const char* written;
    } cases[] = {
        {"Ctrl+J", "Ctrl+J"},
        {"alt+ctrl+k", "Ctrl+Alt+K"},
        {"Super+Shift+1", "Shift+Super+1"},
        {"Ctrl+Alt+space", "Ctrl+Alt+Space"},
        {"F9", "F9"},
        {"Shift+F12", "Shift+F12"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_shortcut(c.given);
        ASSERT_TRUE(parsed) << c.given << ": " << parsed.error();
        EXPECT_EQ(shortcut_text(*parsed), c.written) << c.given;
        // Parsing the written text gives back the same shortcut.
        EXPECT_EQ(parse_shortcut(shortcut_text(*parsed)).value(), *parsed) << c.given;
    }
    EXPECT_EQ(shortcut_text(kSummonShortcut), "Ctrl+J");
}

TEST(ShortcutText, RefusesWhatWouldTakeTypingOrIsNoKey) {
    // The refused texts have no modifier or only Shift, an unknown modifier, Enter, F0 or F13, a
    // missing, doubled or too-long key, or are empty.
    for (const char* text : {"J", "Shift+J", "Shift+Space", "Ctrl+", "Ctrl+Hyper+J", "Ctrl+Enter", "Ctrl+F13",
                             "Ctrl+F0", "Ctrl+JJ", "", "Ctrl", "+J", "Ctrl++J"}) {
        EXPECT_FALSE(parse_shortcut(text)) << text;
    }
}
