/*
 * Probes a fixed list of loopback ports for an OpenAI-compatible model list and picks the first
 * model it names. probe_local_servers builds each server's base URL and passes base + "/models" to
 * first_model. first_model fetches it with libcurl, caps the body through collect, and parses the
 * JSON. The first server that yields a non-empty model id wins, and the servers after it are not
 * asked. probe_report turns the outcome, or the list of servers tried, into one message.
 */
#include "local_model_probe.hpp"

#include <curl/curl.h>

#include <memory>

#include "base/json.hpp"

namespace orvik::devservice {
namespace {

// Lets unique_ptr call curl_easy_cleanup on the handle on every return path of first_model,
// including the early failures.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// A /models reply may be at most 1,048,576 bytes; a longer one aborts the transfer instead of
// growing the string without bound.
constexpr size_t kMaxListBytes = 1 << 20;

// This is libcurl's write callback. Returning anything other than size * count makes
// curl_easy_perform fail, so an oversized body ends as nullopt. For example, 1,048,000 bytes held
// plus a 1,000-byte chunk exceeds the cap and stops the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    if (body->size() + size * count > kMaxListBytes) return 0;
    body->append(data, size * count);
    return size * count;
}

// Answers the first non-empty string id in the reply's "data" array. It gives nullopt on a
// transport failure, a status other than 200, unparseable JSON, or no such entry.
std::optional<std::string> first_model(const std::string& url, std::chrono::milliseconds timeout) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return std::nullopt;
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // The whole transfer and the connect phase get the same budget, so a closed port fails fast
    // and a server that accepts but never answers still ends within timeout.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(curl.get()) != CURLE_OK) return std::nullopt;
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return std::nullopt;
    // Parses without exceptions: a malformed body yields a discarded value, which fails the
    // is_object check below.
    Json list = Json::parse(body, nullptr, false);
    if (!list.is_object() || !list.contains("data") || !list["data"].is_array()) return std::nullopt;
    for (const Json& entry : list["data"])
        if (entry.is_object() && entry.contains("id") && entry["id"].is_string() && !entry["id"].get<std::string>().empty())
            return entry["id"].get<std::string>();
    return std::nullopt;
}

}  // namespace

const std::vector<LocalServer>& common_local_servers() {
    static const std::vector<LocalServer> servers{
        {"Ollama", 11434}, {"llama.cpp server", 8080}, {"LM Studio", 1234}, {"vLLM", 8000}};
    return servers;
}

std::optional<FoundModel> probe_local_servers(const std::vector<LocalServer>& servers,
                                              std::chrono::milliseconds timeout) {
    for (const LocalServer& s : servers) {
        const std::string base = "http://127.0.0.1:" + std::to_string(s.port) + "/v1";
        if (auto model = first_model(base + "/models", timeout)) return FoundModel{s.name, base, *model};
    }
    return std::nullopt;
}

std::string probe_report(const std::optional<FoundModel>& found, const std::vector<LocalServer>& servers) {
    if (found)
        return "found " + found->server + " at " + found->base_url + "; answering with its model " + found->model +
               " (pass --upstream URL --model NAME to choose another)";
    // Builds "Ollama 11434, llama.cpp server 8080, ..." with a separator only between entries.
    std::string tried;
    for (const LocalServer& s : servers) {
        if (!tried.empty()) tried += ", ";
        tried += s.name + " " + std::to_string(s.port);
    }
    return "no local model server answered on 127.0.0.1 (" + tried +
           "), so questions will fail. Start one, for example \"ollama serve\" after \"ollama pull llama3.2\", "
           "and restart this service, or pass --upstream URL --model NAME for any OpenAI-compatible endpoint "
           "(see devservice/README.md).";
}

}  // namespace orvik::devservice
