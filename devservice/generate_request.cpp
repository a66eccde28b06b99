/*
 * Checks the decoded /api/generate body member by member and copies it into a GenerateRequest,
 * returning the first problem as an error that names the member. prompt, model and mode are
 * required strings. context and history are optional, and empty context strings are stored as
 * absent.
 */
#include "generate_request.hpp"

namespace orvik::devservice {
namespace {

// Accepts only the Base64 alphabet and '=', without checking length or where padding sits; an
// empty string passes.
bool is_base64_text(const std::string& s) {
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '='))
            return false;
    return true;
}

// where is put before the member name in messages, e.g. "context." gives: context."screenshot" is
// missing.
Result<std::string> required_string(const Json& obj, const char* member, const std::string& where) {
    if (!obj.contains(member)) return error(where + "\"" + member + "\" is missing");
    if (!obj[member].is_string()) return error(where + "\"" + member + "\" must be a string");
    return obj[member].get<std::string>();
}

}  // namespace

Result<GenerateRequest> parse_generate_request(const Json& body) {
    if (!body.is_object()) return error("the body must be a JSON object");
    GenerateRequest r;

    auto prompt = required_string(body, "prompt", "");
    if (!prompt) return prompt.take_error();
    r.prompt = std::move(*prompt);
    auto model = required_string(body, "model", "");
    if (!model) return model.take_error();
    r.model = std::move(*model);
    auto mode = required_string(body, "mode", "");
    if (!mode) return mode.take_error();
    // Any other mode, including a different case such as "Insert", is refused.
    if (*mode == "insert") r.mode = GenerateMode::Insert;
    else if (*mode == "quick-question") r.mode = GenerateMode::QuickQuestion;
    else return error("\"mode\" must be \"insert\" or \"quick-question\"");

    if (body.contains("context")) {
        const Json& ctx = body["context"];
        if (!ctx.is_object()) return error("\"context\" must be an object");
        if (ctx.contains("screenshot")) {
            auto shot = required_string(ctx, "screenshot", "context.");
            if (!shot) return shot.take_error();
            if (!is_base64_text(*shot)) return error("context.\"screenshot\" must be Base64 text");
            // An empty screenshot passes the check but is left unset.
            if (!shot->empty()) r.screenshot_base64 = std::move(*shot);
        }
        // A null selectedText is skipped as if absent. Any other non-string gets its own message
        // saying that null is allowed too.
        if (ctx.contains("selectedText") && !ctx["selectedText"].is_null()) {
            auto sel = required_string(ctx, "selectedText", "context.");
            if (!sel) return error("context.\"selectedText\" must be a string or null");
            if (!sel->empty()) r.selected_text = std::move(*sel);
        }
        if (ctx.contains("appName")) {
            auto app = required_string(ctx, "appName", "context.");
            if (!app) return app.take_error();
            if (!app->empty()) r.app_name = std::move(*app);
        }
    }

    if (body.contains("history")) {
        const Json& history = body["history"];
        if (!history.is_array()) return error("\"history\" must be an array");
        // Entries keep the array's order, and each needs both prompt and answer strings; one bad
        // entry refuses the whole body.
        for (const Json& entry : history) {
            if (!entry.is_object()) return error("each \"history\" entry must be an object");
            auto p = required_string(entry, "prompt", "history entry ");
            if (!p) return p.take_error();
            auto a = required_string(entry, "answer", "history entry ");
            if (!a) return a.take_error();
            r.history.push_back({std::move(*p), std::move(*a)});
        }
    }
    return r;
}

}  // namespace orvik::devservice
