/*
 * Decides, ignoring case, whether a script may set a header name. Names starting with "proxy-" or
 * "sec-" are refused, and so are names equal to one in the list.
 */
#include "shell/http_request_rules.hpp"

#include "base/ascii_lower.hpp"

#include <string>

namespace orvik::shell {
bool is_forbidden_request_header(std::string_view name) {
    static constexpr std::string_view kForbidden[] = {
        "accept-charset", "accept-encoding", "access-control-request-headers", "access-control-request-method",
        "connection",     "content-length",  "cookie",                         "cookie2",
        "date",           "dnt",             "expect",                         "host",
        "keep-alive",     "origin",          "referer",                        "set-cookie",
        "te",             "trailer",         "transfer-encoding",              "upgrade",
        "via",
    };
    const std::string n = ascii_lower(name);
    // rfind from position 0 only tests the prefix, so "Sec-Fetch-Mode" is refused once
    // lower-cased.
    if (n.rfind("proxy-", 0) == 0 || n.rfind("sec-", 0) == 0) return true;
    for (std::string_view f : kForbidden)
        if (n == f) return true;
    return false;
}

}  // namespace orvik::shell
