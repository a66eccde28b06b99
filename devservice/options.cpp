/*
 * Turns command-line arguments into an Options record or a one-line error. parse_options seeds
 * upstream and model from the environment, then walks the arguments once. It splits "--name=value"
 * forms and uses the value and flag lambdas to fetch a value or set a boolean. The first problem
 * returns an error, and later arguments are not read. Numeric settings go through parse_port or
 * parse_count, which reject trailing text and out-of-range numbers. After the loop, a non-loopback
 * host is refused unless --allow-remote appeared anywhere.
 */
#include "options.hpp"

#include <charconv>
#include <cstdlib>

#include "loopback.hpp"

namespace orvik::devservice {
namespace {

// An unset variable and one set to the empty string both count as absent. An empty
// ORVIK_UPSTREAM_URL therefore leaves upstream_url empty, and the local probe still runs.
std::optional<std::string> env_value(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
}

Result<int> parse_port(const std::string& text) {
    int port = -1;
    // end must reach the end of the text, so "80x" and "" fail. A number too large for int sets
    // ec, and "-1" parses but fails the range check.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
        return error("--port needs a number from 0 to 65535, not \"" + text + "\"");
    return port;
}

// Follows the same rule as parse_port, but with bounds from the caller and the flag named in the
// message; "--session-days", "0", 1, 36500 fails with "needs a number from 1 to 36500".
Result<int> parse_count(const std::string& flag, const std::string& text, int min, int max) {
    int n = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < min || n > max)
        return error(flag + " needs a number from " + std::to_string(min) + " to " + std::to_string(max) + ", not \"" +
                     text + "\"");
    return n;
}

// Accepts only ASCII letters, digits and underscores, in any order.
bool valid_env_name(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

}  // namespace

std::string usage_text() {
    return R"(Usage: orvik-devservice [options]

The development service behind Orvik AI: browser sign-in, account, presets and
streamed answers from an OpenAI-compatible chat-completions endpoint.

  --host ADDR          address to listen on (default 127.0.0.1; loopback only)
  --port N             port (default 8787; 0 picks a free one)
  --allow-remote       allow a non-loopback --host (no TLS: trusted networks only)
  --presets FILE       preset list, JSON {"presets": [{id, name, prompt}]} (default: built-in sample)
  --state FILE         keep sign-in sessions in this SQLite file across restarts
  --releases DIR       serve the update feed from DIR: the newest orvik-ai-<version>-linux-x86_64.tar.zst
                       that has its .minisig beside it
  --upstream URL       OpenAI-compatible base URL, e.g. http://127.0.0.1:11434/v1 (Ollama)
                       or http://127.0.0.1:8080/v1 (llama.cpp); env ORVIK_UPSTREAM_URL
  --model NAME         model to ask upstream (default: the app's choice, except "auto");
                       env ORVIK_UPSTREAM_MODEL
  --api-key-env VAR    read the upstream API key from this environment variable
                       (default ORVIK_UPSTREAM_API_KEY)
  --first-token-timeout S
                       seconds to wait for the model's first text (default 60)
  --max-generations N  answers streamed at once, beyond that 503 (default 16, at most 31)
  --session-days N     sign-in sessions expire after N days (default 30)
  --max-connections-per-address N
                       connections at once from one client address, beyond that 503 (default 64)
                       Without --upstream, the first local server that lists a model is used:
                       Ollama (11434), llama.cpp server (8080), LM Studio (1234), vLLM (8000)
  --no-probe           do not look for a local server when --upstream is not given
  --test-control       serve the /__test/ control routes used by the tests (no local server is looked for)
  --quiet              do not log requests
  --help               show this text
)";
}

Result<Options> parse_options(const std::vector<std::string>& args) {
    Options o;
    // Environment values are read first, so a later --upstream or --model replaces them.
    o.upstream_url = env_value("ORVIK_UPSTREAM_URL");
    o.model = env_value("ORVIK_UPSTREAM_MODEL");

    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        // Only arguments starting with "--" are split, at the first '='. "--model=a=b" gives the
        // value "a=b", while "-h=x" stays whole and is reported as unknown.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Takes the inline value when given; otherwise it consumes the next argument by advancing
        // i, so the loop skips it. The next argument is taken even if it looks like a flag, as in
        // "--model --quiet".
        auto value = [&]() -> Result<std::string> {
            if (inline_value) return *inline_value;
            if (i + 1 >= args.size()) return error(name + " needs a value");
            return args[++i];
        };
        // Boolean flags refuse an inline value such as "--quiet=yes"; repeating one has no further
        // effect.
        auto flag = [&](bool& target) -> Status {
            if (inline_value) return error(name + " takes no value");
            target = true;
            return {};
        };

        // st stays OK in the value branches, which return their errors directly; only the flag
        // branches set it.
        Status st;
        if (name == "--host") {
            auto v = value();
            if (!v) return v.take_error();
            o.host = *v;
        } else if (name == "--port") {
            auto v = value();
            if (!v) return v.take_error();
            auto p = parse_port(*v);
            if (!p) return p.take_error();
            o.port = *p;
        } else if (name == "--presets" || name == "--state" || name == "--releases" || name == "--upstream" || name == "--model") {
            auto v = value();
            if (!v) return v.take_error();
            if (v->empty()) return error(name + " needs a non-empty value");
            if (name == "--presets") o.presets_file = *v;
            else if (name == "--state") o.state_file = *v;
            else if (name == "--releases") o.releases_dir = *v;
            else if (name == "--upstream") o.upstream_url = *v;
            else o.model = *v;
        } else if (name == "--first-token-timeout" || name == "--max-generations" || name == "--session-days" ||
                   name == "--max-connections-per-address") {
            auto v = value();
            if (!v) return v.take_error();
            // kServiceWorkers - 1 is 31, so streamed answers can never occupy every worker thread.
            // The last bound, 86400, is one day in seconds and applies to --first-token-timeout.
            int max = name == "--max-generations" ? kServiceWorkers - 1
                      : name == "--session-days"  ? 36500
                      : name == "--max-connections-per-address" ? 10000
                                                                : 86400;
            auto n = parse_count(name, *v, 1, max);
            if (!n) return n.take_error();
            if (name == "--first-token-timeout") o.first_token_seconds = *n;
            else if (name == "--max-generations") o.max_generations = *n;
            else if (name == "--session-days") o.session_days = *n;
            else o.connections_per_address = *n;
        } else if (name == "--api-key-env") {
            auto v = value();
            if (!v) return v.take_error();
            if (!valid_env_name(*v)) return error("--api-key-env needs an environment variable name");
            o.api_key_env = *v;
        } else if (name == "--allow-remote") {
            st = flag(o.allow_remote);
        } else if (name == "--no-probe") {
            st = flag(o.no_probe);
        } else if (name == "--test-control") {
            st = flag(o.test_control);
        } else if (name == "--quiet") {
            st = flag(o.quiet);
        } else if (name == "--help" || name == "-h") {
            st = flag(o.help);
        } else {
            // The message quotes the raw argument, so "--colour=red" is shown whole rather than as
            // "--colour".
            return error("unknown option \"" + args[i] + "\"");
        }
        if (!st) return st.take_error();
    }

    if (!o.allow_remote && !is_loopback_address(o.host))
        return error("refusing to listen on \"" + o.host +
                     "\": it is not a loopback address (pass --allow-remote to accept it)");
    return o;
}

}  // namespace orvik::devservice
