/*
 * Reads chat-completions bodies that are not event streams. Every body first goes through
 * repair_json_text before parsing. A complete answer gives choices[0].message.content, passed
 * through restore_carried_bytes when the repair carried bytes; any missing or mistyped step gives
 * nullopt. Error bodies give their first message field, or else a cleaned, capped prefix of the
 * body.
 */
#include "chat_response.hpp"

#include "utf8_repair.hpp"

namespace orvik::devservice {
namespace {

constexpr std::size_t kMaxQuotedBody = 300;

std::string readable_prefix(std::string_view body) {
    std::string out;
    // The cap is checked before each append, so the output can pass 300 bytes by one sequence.
    // Whole sequences are copied, so no character is cut.
    for (std::size_t i = 0; i < body.size() && out.size() < kMaxQuotedBody;) {
        std::size_t n = utf8_sequence_length(body, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        char c = body[i];
        // Newlines, carriage returns and tabs become spaces, while other control bytes below 0x20
        // are dropped.
        if (n == 1 && (c == '\n' || c == '\r' || c == '\t')) out += ' ';
        else if (n > 1 || static_cast<unsigned char>(c) >= 0x20) out.append(body.substr(i, n));
        i += n;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // The ellipsis marks a body cut at the cap; trimming trailing spaces can bring it back under,
    // and then none is added.
    if (out.size() >= kMaxQuotedBody) out += "…";
    return out;
}

}  // namespace

std::optional<std::string> complete_answer_text(std::string_view body) {
    RepairedJson repaired = repair_json_text(body);
    Json doc = Json::parse(repaired.text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("choices") || !doc["choices"].is_array() ||
        doc["choices"].empty())
        return std::nullopt;
    const Json& choice = doc["choices"][0];
    if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object()) return std::nullopt;
    const Json& message = choice["message"];
    if (!message.contains("content") || !message["content"].is_string()) return std::nullopt;
    const auto& text = message["content"].get_ref<const std::string&>();
    return repaired.carries_bytes ? restore_carried_bytes(text) : text;
}

// Tries "error" as a string, then error.message, then a top-level message. Anything else, arrays
// and scalars included, is serialised with invalid UTF-8 replaced and quoted by its start.
std::string error_text_of(const Json& doc) {
    if (doc.is_object()) {
        if (doc.contains("error")) {
            const Json& e = doc["error"];
            if (e.is_string()) return e.get<std::string>();
            if (e.is_object() && e.contains("message") && e["message"].is_string())
                return e["message"].get<std::string>();
        }
        if (doc.contains("message") && doc["message"].is_string()) return doc["message"].get<std::string>();
    }
    return readable_prefix(doc.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string upstream_error_text(std::string_view body) {
    Json doc = Json::parse(repair_json_text(body).text, nullptr, false);
    // A message found in the document still goes through readable_prefix, so it is capped and
    // cleaned like a raw body.
    if (!doc.is_discarded() && doc.is_object()) return readable_prefix(error_text_of(doc));
    return readable_prefix(body);
}

}  // namespace orvik::devservice
