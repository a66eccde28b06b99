/*
 * Reduces an http or https URL to a lower-cased scheme, host and port, and OriginPolicy admits a
 * URL only when that triple equals one parsed from the configured base URLs. Plain HTTP is further
 * limited to loopback hosts. parse_origin refuses anything it cannot read cleanly instead of
 * guessing. Base URLs that fail to parse are dropped, and a checked URL that fails to parse is
 * always refused.
 */
#include "shell/http_origin.hpp"

#include "base/ascii_lower.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace orvik::shell {
std::optional<Origin> parse_origin(std::string_view url) {
    // Any space, control byte or DEL anywhere refuses the URL before it is split, so no part can
    // carry hidden whitespace.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) return std::nullopt;
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    Origin o;
    o.scheme = ascii_lower(url.substr(0, colon));
    if (o.scheme != "http" && o.scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    // The authority ends at the first path, query or fragment character, or runs to the end when
    // there is none.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Credentials in the address could make one host look like another.
    if (authority.find('@') != std::string_view::npos || authority.find('\\') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 host keeps its brackets, and only a colon may follow them: "[::1]:8080"
    // gives host "[::1]" and port "8080".
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else if (const size_t c = authority.rfind(':'); c != std::string_view::npos) {
        // The last colon splits host from port: "example.com:8443" gives port "8443", and
        // "example.com:" gives an empty port, which takes the scheme's default.
        host = authority.substr(0, c);
        port = authority.substr(c + 1);
    }
    if (host.empty()) return std::nullopt;
    o.host = ascii_lower(host);
    if (port.empty()) {
        o.port = o.scheme == "https" ? 443 : 80;
    } else {
        // Five digits at most keeps stoi in range; "65536" and "0" pass this test and fail the
        // range check below.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        o.port = std::stoi(std::string(port));
        if (o.port <= 0 || o.port > 65535) return std::nullopt;
    }
    return o;
}

OriginPolicy::OriginPolicy(const std::vector<std::string>& base_urls) {
    for (const std::string& u : base_urls)
        if (auto o = parse_origin(u)) allowed_.push_back(*o);
}

std::string OriginPolicy::check(std::string_view url) const {
    auto o = parse_origin(url);
    if (!o) return fmt::format("invalid URL `{}`", url);
    if (o->scheme == "http" && !is_loopback_host(o->host)) return "plain HTTP is only allowed to loopback addresses";
    if (std::find(allowed_.begin(), allowed_.end(), *o) == allowed_.end())
        return fmt::format("{}://{}:{} is not an allowed origin", o->scheme, o->host, o->port);
    return {};
}

}  // namespace orvik::shell
