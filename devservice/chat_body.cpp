/*
 * Turns a generate request into a streaming chat-completions body. The system message is chosen by
 * mode, with the app's name appended when known. Each history entry becomes a user turn followed
 * by an assistant turn. The last user turn holds the prompt, any selected text between triple
 * quotes and, when a screenshot is sent, an image part.
 */
#include "chat_body.hpp"

namespace orvik::devservice {
namespace {

constexpr const char* kQuickQuestionInstructions =
    "You are Orvik AI, an assistant the user summons over any application on their desktop. "
    "Answer the request directly and concisely, in Markdown.";

constexpr const char* kInsertInstructions =
    "You are Orvik AI, an assistant that writes text straight into the application the user is working in. "
    "Reply with only the text to insert at the user's cursor, ready to use as it is: no introduction, "
    "no explanation, no quotation marks around it, and no code fence unless the text is code that the "
    "document itself would fence.";

Json message(const char* role, Json content) { return Json{{"role", role}, {"content", std::move(content)}}; }

}  // namespace

Json chat_completions_body(const GenerateRequest& request, const std::string& model) {
    // Any mode other than Insert gets the quick-question instructions.
    std::string system = request.mode == GenerateMode::Insert ? kInsertInstructions : kQuickQuestionInstructions;
    if (request.app_name) system += "\nThe user is working in the application \"" + *request.app_name + "\".";

    Json messages = Json::array();
    messages.push_back(message("system", system));
    for (const auto& entry : request.history) {
        messages.push_back(message("user", entry.prompt));
        messages.push_back(message("assistant", entry.answer));
    }

    std::string text = request.prompt;
    // The selection follows the prompt after a blank line, fenced by triple double quotes so its
    // edges stay visible.
    if (request.selected_text) text += "\n\nSelected text:\n\"\"\"\n" + *request.selected_text + "\n\"\"\"";
    // With a screenshot the user content becomes an array of a text part and an image_url part
    // holding a PNG data URL; without one it stays a plain string.
    if (request.screenshot_base64) {
        text += "\n\nA screenshot of the application's window is attached.";
        Json parts = Json::array();
        parts.push_back({{"type", "text"}, {"text", text}});
        parts.push_back({{"type", "image_url"},
                         {"image_url", {{"url", "data:image/png;base64," + *request.screenshot_base64}}}});
        messages.push_back(message("user", std::move(parts)));
    } else {
        messages.push_back(message("user", text));
    }

    // Streaming is always requested.
    return Json{{"model", model}, {"stream", true}, {"messages", std::move(messages)}};
}

}  // namespace orvik::devservice
