/*
 * These tests turn text into the characters to type and check the panel's type-instead path
 * against the simulated desktop. The key chords supplied by the user choose typing instead of
 * pasting, and typing is checked for order, pacing, keys mapped off the layout on a simulated
 * clock, and stopping when the focus moves. Typing is refused for several lines into a terminal,
 * for a password field and on a desktop that cannot type. When a paste is not taken, typing is
 * offered, and the choice is recorded through the recorder before the answer is typed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/typed_text.hpp"
#include "support/panel_summoned.hpp"

namespace orvik {
namespace {

// CRLF and a lone CR each become one newline and a tab is kept. Every other control character is
// removed on its own, while the printable characters after it stay. A cut-off multi-byte sequence
// becomes U+FFFD, and a four-byte sequence stays a single char32_t.
TEST(CharactersToType, LineBreaksAreOneNewlineAndOtherControlCharactersAreLeftOut) {
    struct Case {
        std::string text;
        std::u32string typed;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x94 \xE4\xBD\xA0\xE5\xA5\xBD", U"Grüße — 你好"},
        {"a\r\nb\rc\nd", U"a\nb\nc\nd"},
        {"tab\there", U"tab\there"},
        {"esc\x1b[2Jbs\x08 del\x7f c1\xC2\x9B", U"esc[2Jbs del c1"},
        {"broken \xC3", U"broken \uFFFD"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
    };
    // The input text is streamed into the failure message so that a failing case can be
    // identified.
    for (const Case& c : cases) EXPECT_EQ(platform::characters_to_type(c.text), c.typed) << c.text;
}

// Summoned from Remote, whose entry in the user's key chords says to type
// instead of paste.
class TypeInstead : public testing::PanelSummoned {
protected:
    void SetUp() override {
        summoned_from("Remote");
        state.last_capture->anchor = platform::Rect{10, 10, 50, 20};
        // The provider returns the member as it is at each call, so a test that assigns a new
        // value to chords changes what the next insert sees.
        panel.set_user_chords([this] { return chords; });
        // On success the recorder writes {"type": true} under the app's name, which the test after
        // a refused paste reads back. If record_failure is set, it fails with that message and
        // writes nothing.
        panel.set_type_instead_recorder([this](const std::string& app) -> Status {
            if (record_failure) return error(*record_failure);
            chords[app] = Json{{"type", true}};
            return {};
        });
    }

    void summoned(const std::string& app_name) {
        PanelSummoned::summoned(app_name);
        // The anchor is set again after each new summon, with the same rectangle SetUp gives.
        state.last_capture->anchor = platform::Rect{10, 10, 50, 20};
    }

    // Each run starts from an empty journal and keeps stderr in err. The result stays empty if
    // start never calls its callback before returning.
    std::optional<Status> run(const std::function<void(std::function<void(Status)>)>& start) {
        journal.clear();
        std::optional<Status> out;
        ::testing::internal::CaptureStderr();
        start([&](Status s) { out = std::move(s); });
        err = ::testing::internal::GetCapturedStderr();
        return out;
    }

    // All typing runs into the named app are joined in order, so text split over several runs
    // compares as one string.
    std::u32string typed_into(const std::string& app) {
        std::u32string all;
        for (const auto& t : sim.typed)
            if (t.app == app) all += t.text;
        return all;
    }

    // The key is lowercase while the app is named "Remote". The first test still types into it, so
    // app names are matched here without regard to case.
    Json chords = Json{{"remote", {{"type", true}}}};
    std::optional<std::string> record_failure;
    std::string err;
};

TEST_F(TypeInstead, TheChosenAppGetsEveryCharacterTypedAndTheClipboardIsNeverTouched) {
    auto out = run([&](auto done) { panel.insert("Grüße — 你好\r\nline two", std::move(done)); });
    ASSERT_TRUE(out);
    EXPECT_TRUE(*out) << out->error();
    EXPECT_EQ(typed_into("Remote"), U"Grüße — 你好\nline two");
    EXPECT_EQ(sim.typed.size(), 1u) << "nothing anywhere else";
    EXPECT_TRUE(sim.pastes.empty());
    EXPECT_TRUE(sim.clipboard_writes.empty());
    EXPECT_EQ(sim.clipboard, "user clip");
    EXPECT_EQ(sim.typing_ends, 1) << "the lent keys given back once";
    // The panel is hidden, then after 50 ms the target window is activated, and the first key is
    // typed 20 ms later.
    ASSERT_GE(journal.entries.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(journal.entries.begin(), journal.entries.begin() + 6),
              (std::vector<std::string>{"main.hide", "emit window_hidden", "sleep 50", "activate window 99", "sleep 20",
                                        "type U+0047"}))
        << "typed once the window holds the focus";
    // Each typed character is followed by a 10 ms pause.
    EXPECT_EQ(journal.entries.at(6), "sleep 10") << "at a bounded rate";
    EXPECT_EQ(journal.entries.back(), "end typing");
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(err, "");
}

// Characters off the layout get a spare key mapped first; the app reads a press
// sent before the mapping settled with the old one (SimDesktop::layout).
class TypeOffTheLayout : public TypeInstead {
protected:
    void SetUp() override {
        TypeInstead::SetUp();
        // With the timeline on, sleeps pass only through sim.advance. Only lowercase ASCII letters
        // and space are on the layout, so any other character needs a spare key mapped first.
        sim.timeline = true;
        sim.layout = U"abcdefghijklmnopqrstuvwxyz ";
    }

    // Starts typing `text` and runs the clock until the keyboard maps `c`.
    void start_until_mapped(const std::string& text, char32_t c) {
        journal.clear();
        ::testing::internal::CaptureStderr();
        panel.insert(text, [this](Status s) { out = std::move(s); });
        // The clock runs in 1 ms steps for up to 1000 ms until c is mapped. ASSERT_TRUE in a void
        // helper only returns from the helper.
        for (int ms = 0; ms < 1000 && !sim.mapped_at.count(c); ++ms) sim.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(sim.mapped_at.count(c));
    }

    void finish() {
        // 2000 ms is enough for the rest of the text and the final pause. This also ends the
        // stderr capture begun in start_until_mapped, so finish must follow it.
        sim.advance(std::chrono::milliseconds(2000));
        err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(out);
    }

    std::vector<std::string> keys_from_first_press() const {
        auto first = std::find_if(journal.entries.begin(), journal.entries.end(),
                                  [](const std::string& e) { return e.rfind("type ", 0) == 0; });
        // The slice runs from the first "type " entry to the end of the journal, which leaves out
        // the hide and activation steps.
        return {first, journal.entries.end()};
    }

    std::optional<Status> out;
};

TEST_F(TypeOffTheLayout, ANewlyMappedKeyIsPressedOnALaterTickAndTheTextStaysExactAndInOrder) {
    start_until_mapped("a\u6f22b\u6f22\u5b57c", U'\u6f22');
    EXPECT_EQ(typed_into("Remote"), U"a") << "the loop went back to the clock with the key mapped, unpressed";
    // After 29 more ms the mapped key is still unpressed, and 1 ms more makes the 30 ms in the
    // journal. The press only comes then.
    sim.advance(std::chrono::milliseconds(29));
    EXPECT_EQ(typed_into("Remote"), U"a");
    sim.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(typed_into("Remote"), U"a\u6f22") << "pressed once the mapping settled";
    finish();
    EXPECT_TRUE(*out) << out->error();
    // The mapped character comes a second time and is pressed again without a new map. The text
    // ends with a 300 ms pause before the keys are given back.
    EXPECT_EQ(typed_into("Remote"), U"a\u6f22b\u6f22\u5b57c");
    // A key lent already is pressed at once; keys on the layout keep their pace.
    EXPECT_EQ(keys_from_first_press(),
              (std::vector<std::string>{"type U+0061", "sleep 10", "map U+6F22", "sleep 30", "type U+6F22", "sleep 10",
                                        "type U+0062", "sleep 10", "type U+6F22", "sleep 10", "map U+5B57", "sleep 30",
                                        "type U+5B57", "sleep 10", "type U+0063", "sleep 10", "sleep 300",
                                        "end typing"}));
    EXPECT_EQ(err, "");
}

TEST_F(TypeOffTheLayout, FocusLostWhileAKeySettlesTypesNothingMoreAndGivesTheKeysBack) {
    start_until_mapped("a\u6f22b", U'\u6f22');
    // The focus moves to pid 7 while the mapping settles, so the mapped key is never pressed.
    sim.bring_to_front(7);
    finish();
    EXPECT_EQ(out->error(), "Typing into Remote stopped after 1 of 3 characters: its window lost the focus");
    EXPECT_EQ(typed_into("Remote"), U"a");
    EXPECT_EQ(sim.typed.size(), 1u) << "nothing typed into the window in front now";
    EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "type U+6F22"), 0);
    EXPECT_EQ(sim.typing_ends, 1);
    // The lent key is unmapped and the typing is ended once, even though the typing stopped early.
    EXPECT_TRUE(sim.mapped_at.empty());
}

TEST_F(TypeOffTheLayout, AKeyThatNeverSettlesStopsTyping) {
    // The mapping is erased before every press, so it never counts as settled and the only
    // character is never typed.
    sim.before_typing = [&](std::size_t) { sim.mapped_at.clear(); };
    start_until_mapped("\u6f22", U'\u6f22');
    finish();
    EXPECT_EQ(out->error(), "Typing into Remote stopped after 0 of 1 characters: a key mapped for it never settled");
    EXPECT_TRUE(sim.typed.empty());
    EXPECT_EQ(sim.typing_ends, 1);
}

TEST_F(TypeInstead, TerminalsGetOneLineTypedAndNeverALineBreak) {
    chords = Json{{"XTerm", {{"type", true}}}};
    // The desktop is rebuilt with the panel's own process, pid 1, in front and the terminal at pid
    // 42.
    sim.apps.clear();
    sim.windows.clear();
    sim.add_app(1, "OrvikAI");
    sim.add_app(42, "XTerm");
    sim.add_window(42, {0, 0, 800, 600}, 99, "XTerm");
    sim.bring_to_front(1);
    summoned("XTerm");
    auto out = run([&](auto done) { panel.insert("ls\nrm -rf build", std::move(done)); });
    ASSERT_TRUE(out);
    // Several lines into a terminal are refused before anything is typed, and the panel stays up
    // to show the message.
    EXPECT_EQ(out->error(),
              "Not pasted into XTerm: the answer has several lines, and a terminal takes each line break as Enter");
    EXPECT_TRUE(sim.typed.empty());
    EXPECT_TRUE(main.visible) << "the panel stays to say so";

    summoned("XTerm");
    out = run([&](auto done) { panel.insert("echo one line", std::move(done)); });
    ASSERT_TRUE(out && *out);
    EXPECT_EQ(typed_into("XTerm"), U"echo one line");
}

TEST_F(TypeInstead, TypingStopsWhereTheFocusGoesElsewhereAndSaysHowFarItCame) {
    // Two checks before the first character, then one before each: the user moves on after three.
    int checks = 0;
    sim.on_frontmost_query = [&] {
        // The checks run as follows: 1 and 2 come before typing starts, 3 to 5 come before a, b
        // and c, and at check 6, before d, pid 7 takes the front. That gives 3 of 6.
        if (++checks == 2 + 4) sim.bring_to_front(7);
    };
    auto out = run([&](auto done) { panel.insert("abcdef", std::move(done)); });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->error(), "Typing into Remote stopped after 3 of 6 characters: its window lost the focus");
    EXPECT_EQ(typed_into("Remote"), U"abc");
    EXPECT_EQ(sim.typed.size(), 1u) << "nothing typed into the window in front now";
    EXPECT_EQ(sim.typing_ends, 1);
    // A stopped typing run also writes its error to stderr with the prefix "Typing failed: ".
    EXPECT_EQ(err, "Typing failed: " + out->error() + "\n");
}

TEST_F(TypeInstead, NoTypingIntoAPasswordFieldOrOnADesktopThatCannotType) {
    state.last_capture->is_password_field = true;
    auto out = run([&](auto done) { panel.insert("secret", std::move(done)); });
    ASSERT_TRUE(out);
    // A password field is refused with the shared kPasswordFieldsLeftAlone message.
    EXPECT_EQ(out->error(), platform::kPasswordFieldsLeftAlone);

    summoned("Remote");
    sim.typing_available = false;
    out = run([&](auto done) { panel.insert("answer", std::move(done)); });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->error(), "Typing is not available on this desktop yet");
    // The refusal on a desktop that cannot type happens before any window step, so the journal
    // stays empty.
    EXPECT_TRUE(journal.entries.empty()) << "the panel stays, with the message";
    EXPECT_TRUE(sim.typed.empty());
}

TEST_F(TypeInstead, AnAppThatTookNoPasteIsOfferedTypingWhichIsKeptAndTypesTheAnswer) {
    chords = Json::object();
    // The app's paste request comes at 5000 ms, so within the 1500 ms advanced below the paste is
    // never taken.
    sim.paste_requests = {std::chrono::milliseconds(5000)};  // never within the wait
    sim.timeline = true;
    std::optional<Status> pasted;
    ::testing::internal::CaptureStderr();
    panel.insert("Grüße\nzwei", [&](Status s) { pasted = std::move(s); });
    sim.advance(std::chrono::milliseconds(1500));
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(pasted);
    // The refused paste shows the panel again and emits paste_not_taken with the app's name. The
    // user's clipboard is put back.
    EXPECT_EQ(pasted->error(), "Remote did not ask for the text after ctrl+v; nothing was pasted");
    EXPECT_TRUE(main.visible) << "the panel is back to offer typing";
    EXPECT_TRUE(state.visible);
    ASSERT_FALSE(app.events.empty());
    EXPECT_EQ(app.events.back().name, "paste_not_taken");
    EXPECT_EQ(app.events.back().payload, (Json{{"name", "Remote"}}));
    EXPECT_EQ(sim.clipboard, "user clip");

    std::optional<Status> typed;
    panel.type_instead([&](Status s) { typed = std::move(s); });
    sim.advance(std::chrono::milliseconds(2000));
    ASSERT_TRUE(typed);
    EXPECT_TRUE(*typed) << typed->error();
    // type_instead records the choice through the recorder under the app's name and then types the
    // whole answer. The panel is hidden afterwards.
    EXPECT_EQ(chords, (Json{{"Remote", {{"type", true}}}})) << "kept for the next insert";
    EXPECT_EQ(typed_into("Remote"), U"Grüße\nzwei");
    EXPECT_FALSE(main.visible);

    std::optional<Status> again;
    ::testing::internal::CaptureStderr();
    panel.type_instead([&](Status s) { again = std::move(s); });
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(again);
    // The offer is used up, and the panel is hidden, so a second type_instead fails.
    EXPECT_FALSE(*again) << "once per offer, and only while the panel shows it";
}

TEST_F(TypeInstead, AChoiceThatCannotBeKeptTypesNothing) {
    chords = Json::object();
    sim.paste_requests = {std::chrono::milliseconds(5000)};
    sim.timeline = true;
    ::testing::internal::CaptureStderr();
    panel.insert("answer", [](Status) {});
    sim.advance(std::chrono::milliseconds(1500));
    record_failure = "keychords.json is not a JSON object of key chords; it was left as it is";
    std::optional<Status> typed;
    panel.type_instead([&](Status s) { typed = std::move(s); });
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(typed);
    // When the choice cannot be recorded, the error is prefixed and nothing is typed, and the
    // panel stays to show the message.
    EXPECT_EQ(typed->error(), "Typing into Remote was not kept: " + *record_failure);
    EXPECT_TRUE(sim.typed.empty());
    EXPECT_TRUE(main.visible) << "the message shows in the panel";
}

}  // namespace
}  // namespace orvik
