// Command-line settings of the development service.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvik::devservice {

// Threads that serve requests; a streamed answer holds one to its end. Connections
// between requests, and requests whose head is still arriving, hold none.
inline constexpr int kServiceWorkers = 32;

struct Options {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0 picks a free port
    bool allow_remote = false;
    std::optional<std::string> presets_file;  // none: the built-in sample
    std::optional<std::string> state_file;    // none: sessions live in memory
    std::optional<std::string> releases_dir;  // signed release bundles served as the update feed
    std::optional<std::string> upstream_url;  // OpenAI-compatible base URL, e.g. http://127.0.0.1:11434/v1
    std::optional<std::string> model;
    std::string api_key_env = "ORVIK_UPSTREAM_API_KEY";
    int first_token_seconds = 60;  // the longest wait for the model's first text
    int max_generations = 16;      // answers streamed at once; stays below kServiceWorkers
    int session_days = 30;         // a session expires this long after sign-in
    // Connections at once from one client address. Everything local shares 127.0.0.1:
    // the tests hold 40 answers open at once, the app a few requests and the browser six.
    int connections_per_address = 64;
    bool test_control = false;
    bool no_probe = false;  // do not look for a local model server when no upstream is given
    bool quiet = false;
    bool help = false;
};

// Reads flags ("--name value" or "--name=value"); upstream and model fall back to
// ORVIK_UPSTREAM_URL and ORVIK_UPSTREAM_MODEL from the environment.
Result<Options> parse_options(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace orvik::devservice
