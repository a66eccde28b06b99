// The app's /api/generate body, checked at the edge.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace orvik::devservice {

enum class GenerateMode { Insert, QuickQuestion };

struct ConversationEntry {
    std::string prompt;
    std::string answer;
};

struct GenerateRequest {
    std::string prompt;
    std::string model;
    GenerateMode mode = GenerateMode::QuickQuestion;
    std::optional<std::string> screenshot_base64;
    std::optional<std::string> selected_text;  // none when null or empty
    std::optional<std::string> app_name;
    std::vector<ConversationEntry> history;  // oldest first
};

Result<GenerateRequest> parse_generate_request(const Json& body);

}  // namespace orvik::devservice
