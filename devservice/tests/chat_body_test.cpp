/*
 * Checks how a generate request body is parsed and turned into a chat-completions request. It
 * covers message order and roles, the system prompt's wording per mode, the user's text and
 * screenshot parts, and the bodies the parser must refuse.
 */
#include "chat_body.hpp"

#include <gtest/gtest.h>

#include "generate_request.hpp"

using namespace orvik::devservice;
using orvik::Json;

namespace {

// A valid quick-question body with a screenshot, selected text, an app name and two history
// exchanges. The prompt's leading spaces and trailing newline show whether it is trimmed.
Json full_request() {
    return Json::parse(R"({
      "prompt": "  and in French?\n",
      "model": "gpt-4o-mini",
      "mode": "quick-question",
      "context": {"screenshot": "iVBORw0KGgo=", "selectedText": "Good morning", "appName": "Mail"},
      "history": [
        {"prompt": "first", "answer": "one", "createdAt": 1},
        {"prompt": "second", "answer": "two", "createdAt": 2}
      ]
    })");
}

}  // namespace

TEST(ChatBody, CarriesHistoryContextAndScreenshot) {
    auto request = parse_generate_request(full_request());
    ASSERT_TRUE(request) << request.error();
    Json body = chat_completions_body(*request, "llama3.2");

    EXPECT_EQ(body["model"], "llama3.2");
    EXPECT_EQ(body["stream"], true);
    const Json& m = body["messages"];
    // Six messages: one system message, two per history exchange, and the final user turn.
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0]["role"], "system");
    EXPECT_NE(m[0]["content"].get<std::string>().find("\"Mail\""), std::string::npos);
    // Oldest exchange first, as turns.
    EXPECT_EQ(m[1], (Json{{"role", "user"}, {"content", "first"}}));
    EXPECT_EQ(m[2], (Json{{"role", "assistant"}, {"content", "one"}}));
    EXPECT_EQ(m[3]["content"], "second");
    EXPECT_EQ(m[4]["content"], "two");

    const Json& last = m[5];
    EXPECT_EQ(last["role"], "user");
    // With a screenshot the final content is a list: a text part first, then an image part.
    ASSERT_TRUE(last["content"].is_array());
    std::string text = last["content"][0]["text"];
    EXPECT_EQ(text.rfind("  and in French?\n", 0), 0u) << "the prompt goes as typed";
    EXPECT_NE(text.find("Good morning"), std::string::npos);
    EXPECT_EQ(last["content"][1]["type"], "image_url");
    // The screenshot string is placed unchanged after a PNG data-URL prefix.
    EXPECT_EQ(last["content"][1]["image_url"]["url"], "data:image/png;base64,iVBORw0KGgo=");
}

TEST(ChatBody, InsertModeAsksForOnlyTheText) {
    Json raw = full_request();
    raw["mode"] = "insert";
    raw["context"] = {{"selectedText", nullptr}};
    raw["history"] = Json::array();
    auto request = parse_generate_request(raw);
    ASSERT_TRUE(request) << request.error();
    Json body = chat_completions_body(*request, "m");

    // Without history only the system message and the user turn remain; with no screenshot the
    // user content is a plain string.
    ASSERT_EQ(body["messages"].size(), 2u);
    std::string system = body["messages"][0]["content"];
    EXPECT_NE(system.find("only the text to insert"), std::string::npos);
    EXPECT_EQ(system.find("application \""), std::string::npos) << "no app context before the first summon";
    EXPECT_EQ(body["messages"][1]["content"], "  and in French?\n") << "no image part, no selected text";
}

TEST(GenerateRequest, RefusesMalformedBodies) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
    } cases[] = {
        {"prompt missing", [](Json& b) { b.erase("prompt"); }},
        {"prompt not a string", [](Json& b) { b["prompt"] = 3; }},
        {"unknown mode", [](Json& b) { b["mode"] = "shout"; }},
        {"context not an object", [](Json& b) { b["context"] = "x"; }},
        {"selected text a number", [](Json& b) { b["context"]["selectedText"] = 1; }},
        {"screenshot not Base64", [](Json& b) { b["context"]["screenshot"] = "abc\"<>"; }},
        {"history not an array", [](Json& b) { b["history"] = Json::object(); }},
        {"history entry without answer", [](Json& b) { b["history"][0].erase("answer"); }},
    };
    // Each case breaks one field of an otherwise valid body, so a refusal can only come from that
    // field.
    for (const auto& c : cases) {
        Json body = full_request();
        c.change(body);
        EXPECT_FALSE(parse_generate_request(body)) << c.what;
    }
    // A body that is not an object is refused too.
    EXPECT_FALSE(parse_generate_request(Json::array()));
}
