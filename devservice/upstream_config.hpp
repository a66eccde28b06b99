// The language model behind /api/generate: an OpenAI-compatible endpoint.
#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"

namespace orvik::devservice {

struct UpstreamConfig {
    std::string completions_url;  // base URL + "/chat/completions"
    std::string display_url;      // the base URL, for messages and logs
    std::optional<std::string> model;
    std::optional<std::string> api_key;  // never logged or shown
    std::string api_key_env;
};

// Checks the base URL (http or https) and reads the key from `api_key_env`.
// A key is never sent over plain HTTP to a host other than loopback.
Result<UpstreamConfig> make_upstream_config(const std::string& base_url, std::optional<std::string> model,
                                            const std::string& api_key_env);

// The model to ask for: the configured one, else the app's choice unless it is "auto".
Result<std::string> upstream_model(const UpstreamConfig& config, const std::string& requested);

std::string not_configured_message();
std::string unreachable_message(const UpstreamConfig& config, const std::string& cause);
std::string upstream_status_message(const UpstreamConfig& config, long status, const std::string& detail);

}  // namespace orvik::devservice
