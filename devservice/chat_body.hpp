// The chat-completions request made from a generate request.
#pragma once

#include <string>

#include "base/json.hpp"
#include "generate_request.hpp"

namespace orvik::devservice {

// {"model", "stream": true, "messages": [system, history as user/assistant turns,
// the prompt with the selected text and, when sent, the screenshot as an image part]}.
Json chat_completions_body(const GenerateRequest& request, const std::string& model);

}  // namespace orvik::devservice
