/*
 * Feeds chat-completions event streams to ChatStreamDecoder split in every possible way and checks
 * the text, error and done state it reports. It then checks complete_answer_text and
 * upstream_error_text on whole response bodies.
 */
#include "chat_stream_decoder.hpp"

#include <gtest/gtest.h>

#include "chat_response.hpp"

using orvik::devservice::ChatStreamDecoder;

namespace {

// The argument is inserted as raw JSON, so callers pass a quoted string with its escapes; the
// trailing blank line ends the event.
std::string event(const std::string& content_json_string) {
    return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":" + content_json_string + "}}]}\n\n";
}

struct Decoded {
    std::string text;
    std::string error;
    bool done;
};

// cuts holds ascending byte offsets. The stream's size is appended so the last piece is fed, and
// finish flushes whatever the decoder still holds. A cut at 0 feeds an empty piece first.
Decoded decode_in_pieces(const std::string& stream, std::vector<size_t> cuts) {
    ChatStreamDecoder d;
    Decoded r{"", "", false};
    size_t at = 0;
    cuts.push_back(stream.size());
    for (size_t cut : cuts) {
        auto out = d.feed(std::string_view(stream).substr(at, cut - at));
        r.text += out.text;
        if (out.error) r.error = *out.error;
        at = cut;
    }
    auto out = d.finish();
    r.text += out.text;
    if (out.error) r.error = *out.error;
    r.done = d.done();
    return r;
}

}  // namespace

// Network reads split the stream anywhere: inside "data:", inside JSON, inside a
// multi-byte character. Every single cut must give the same answer.
TEST(ChatStreamDecoder, EveryCutOfTheStreamGivesTheSameAnswer) {
    // Mixes a comment line, non-data fields, CRLF line ends, an escaped surrogate pair and a
    // [DONE] marker; the event after [DONE] must add nothing.
    std::string stream = ": keep-alive\r\n\r\n" + event("\"Hé\"") + "event: message\nid: 7\n" + event("\"llo 😀\"") +
                         event("\"\\u00e9\\ud83d\\ude00\"") + "data: [DONE]\n\n" + event("\"ignored\"");
    const std::string expected = "Héllo 😀é😀";
    // Every two-piece split, from an empty first piece to an empty last one.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        auto r = decode_in_pieces(stream, {cut});
        ASSERT_EQ(r.text, expected) << "cut at byte " << cut;
        ASSERT_TRUE(r.done);
    }
    auto bytewise = [&] {
        std::vector<size_t> cuts;
        for (size_t i = 1; i < stream.size(); ++i) cuts.push_back(i);
        return decode_in_pieces(stream, cuts);
    }();
    EXPECT_EQ(bytewise.text, expected);
}

// A server that cuts a character between two events sends ill-formed bytes in each;
// the bytes pass through unchanged so the client's decoder joins them.
TEST(ChatStreamDecoder, CharacterSplitBetweenEventsKeepsItsBytes) {
    std::string stream = event("\"caf\xC3\"") + event("\"\xA9 \xF0\x9F\"") + event("\"\x98\x80!\"");
    for (size_t cut = 0; cut <= stream.size(); ++cut) ASSERT_EQ(decode_in_pieces(stream, {cut}).text, "café 😀!");
}

TEST(ChatStreamDecoder, LoneSurrogateEscapesBecomeReplacementCharacters) {
    // Surrogate halves in separate events are not paired, so each becomes its own U+FFFD of three
    // bytes.
    auto r = decode_in_pieces(event("\"a\\ud83d\"") + event("\"\\ude00b\""), {});
    EXPECT_EQ(r.text, "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

TEST(ChatStreamDecoder, EventsWithoutTextOrUnreadableAreSkipped) {
    std::string stream = "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n\n"
                         "data: {\"choices\":[]}\n\n"
                         "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\n\n"
                         "data: {not json\n\n" +
                         event("\"ok\"") + "data: {\"choices\":[{\"delta\":{\"content\":\"end\"}}]}";  // no blank line
    ChatStreamDecoder d;
    // Only the unparsable event counts as unreadable; events with only a role, no choices or null
    // content simply give no text.
    auto out = d.feed(stream);
    EXPECT_EQ(out.text, "ok");
    EXPECT_EQ(out.unreadable_events, 1);
    // The last event has no blank line, so feed holds it back and only finish emits it; with no
    // [DONE], done() stays false.
    EXPECT_EQ(d.finish().text, "end");
    EXPECT_FALSE(d.done());
}

TEST(ChatStreamDecoder, ErrorEventIsReported) {
    auto r = decode_in_pieces(event("\"partial\"") + "data: {\"error\":{\"message\":\"model overloaded\"}}\n\n", {});
    EXPECT_EQ(r.text, "partial");
    EXPECT_EQ(r.error, "model overloaded");
}

TEST(ChatResponse, WholeAnswerAndErrorBodies) {
    EXPECT_EQ(orvik::devservice::complete_answer_text(R"({"choices":[{"message":{"content":"Hi"}}]})"), "Hi");
    // No choices means no answer rather than empty text.
    EXPECT_FALSE(orvik::devservice::complete_answer_text(R"({"choices":[]})"));

    struct Case {
        std::string body, text;
    } cases[] = {
        {R"({"error":{"message":"model \"x\" not found"}})", "model \"x\" not found"},
        {R"({"error":"bad key"})", "bad key"},
        {R"({"message":"nope"})", "nope"},
        {"<html>\n<h1>Bad Gateway</h1>\n</html>", "<html> <h1>Bad Gateway</h1> </html>"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(orvik::devservice::upstream_error_text(c.body), c.text) << c.body;
    // A 5000-character body comes back as at most 310 bytes.
    EXPECT_LE(orvik::devservice::upstream_error_text(std::string(5000, 'x')).size(), 310u);
}
