// Reading chat-completions answers that are not event streams: a whole JSON
// answer (a server that ignored "stream") and error bodies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace orvik::devservice {

// "choices[0].message.content" of a complete answer.
std::optional<std::string> complete_answer_text(std::string_view body);

// The readable message of an error body: {"error": {"message"}}, {"error": "..."},
// {"message"}, or the start of the body itself.
std::string upstream_error_text(std::string_view body);
std::string error_text_of(const Json& doc);

}  // namespace orvik::devservice
