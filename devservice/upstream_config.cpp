/*
 * Validates the upstream base URL with libcurl's URL parser, builds the completions and display
 * URLs from its parts, and reads an optional API key from the environment. upstream_model picks
 * the model name for each request, and the message functions read the UpstreamConfig that
 * make_upstream_config returns to turn connection failures and HTTP statuses into text for the
 * user that names the display URL.
 */
#include "upstream_config.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "loopback.hpp"

namespace orvik::devservice {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlText {
    char* p = nullptr;
    ~CurlText() { curl_free(p); }
};

// Returns nullopt both when libcurl reports the part missing and when it fails; CurlText frees the
// libcurl string on every path once it has been copied.
std::optional<std::string> url_part(CURLU* u, CURLUPart part) {
    CurlText t;
    if (curl_url_get(u, part, &t.p, 0) != CURLUE_OK || t.p == nullptr) return std::nullopt;
    return std::string(t.p);
}

}  // namespace

Result<UpstreamConfig> make_upstream_config(const std::string& base_url, std::optional<std::string> model,
                                            const std::string& api_key_env) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base_url.c_str(), 0) != CURLUE_OK)
        return error("--upstream \"" + base_url + "\" is not a URL");
    auto scheme = url_part(url.get(), CURLUPART_SCHEME);
    auto host = url_part(url.get(), CURLUPART_HOST);
    if (!scheme || (*scheme != "http" && *scheme != "https"))
        return error("--upstream needs an http or https URL, not \"" + base_url + "\"");
    if (!host) return error("--upstream \"" + base_url + "\" names no host");
    // The URL rebuilt below keeps only scheme, host, port and path, so a query or fragment would
    // otherwise be dropped without notice.
    if (url_part(url.get(), CURLUPART_QUERY) || url_part(url.get(), CURLUPART_FRAGMENT))
        return error("--upstream takes a base URL without query or fragment");
    if (url_part(url.get(), CURLUPART_USER))
        return error("--upstream takes no user name or password; put an API key in the variable named by --api-key-env");

    UpstreamConfig c;
    c.model = std::move(model);
    c.api_key_env = api_key_env;
    // An empty variable counts as unset, so api_key stays empty and the key check below is
    // skipped.
    if (const char* key = std::getenv(api_key_env.c_str()); key != nullptr && *key != '\0') c.api_key = key;

    std::string bare_host = *host;
    // libcurl returns IPv6 hosts in brackets, e.g. "[::1]"; they are stripped to "::1" for the
    // loopback check, while *host keeps them for the URL.
    if (bare_host.size() > 2 && bare_host.front() == '[') bare_host = bare_host.substr(1, bare_host.size() - 2);
    if (c.api_key && *scheme == "http" && !is_loopback_address(bare_host))
        return error("refusing to send the API key from " + api_key_env + " over plain HTTP to " + *host +
                     "; use an https URL");

    std::string path = url_part(url.get(), CURLUPART_PATH).value_or("/");
    while (!path.empty() && path.back() == '/') path.pop_back();
    auto port = url_part(url.get(), CURLUPART_PORT);
    std::string origin = *scheme + "://" + *host + (port ? ":" + *port : "");
    c.display_url = origin + path;
    c.completions_url = c.display_url + "/chat/completions";
    return c;
}

Result<std::string> upstream_model(const UpstreamConfig& config, const std::string& requested) {
    if (config.model) return *config.model;
    if (!requested.empty() && requested != "auto") return requested;
    return error(
        "The development service needs a model name for \"Auto\". Restart it with --model NAME "
        "(for example --model llama3.2), or set ORVIK_UPSTREAM_MODEL.");
}

std::string not_configured_message() {
    return "The development service has no language model configured. Restart it with --upstream URL --model NAME "
           "pointing at an OpenAI-compatible endpoint, for example --upstream http://127.0.0.1:11434/v1 "
           "--model llama3.2 for a local Ollama, or set ORVIK_UPSTREAM_URL and ORVIK_UPSTREAM_MODEL.";
}

std::string unreachable_message(const UpstreamConfig& config, const std::string& cause) {
    return "The language model service at " + config.display_url + " could not be reached (" + cause +
           "). Start an OpenAI-compatible server there (for example \"ollama serve\"), or restart the development "
           "service with --upstream URL pointing at one.";
}

std::string upstream_status_message(const UpstreamConfig& config, long status, const std::string& detail) {
    std::string m = "The language model service at " + config.display_url + " answered " + std::to_string(status);
    if (!detail.empty()) m += ": " + detail;
    // 401 and 403 point at the key's variable, 404 at the URL or model; other statuses get only
    // the status and detail.
    if (status == 401 || status == 403)
        m += ". Check the API key in the environment variable " + config.api_key_env + ".";
    else if (status == 404)
        m += ". Check --upstream (the base URL usually ends in /v1) and --model.";
    return m;
}

}  // namespace orvik::devservice
