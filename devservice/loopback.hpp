// Loopback checks for the listening address, and the parsing of request Host headers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvik::devservice {

// "localhost", 127.0.0.0/8 or ::1.
bool is_loopback_address(std::string_view host);

struct HostHeader {
    std::string host;  // a name in lower case, an IPv4 literal, or an IPv6 literal without its brackets
    int port = 0;      // 0 when the header names no port
};

// A Host header value: a host name, an IPv4 literal or a bracketed IPv6 literal,
// then optionally ':' and 1 to 5 digits from 1 to 65535. Anything else (user
// info, a path, a second colon, spaces, a zone) is nullopt: the value is echoed
// into URLs, so only these characters may pass.
std::optional<HostHeader> parse_host_header(std::string_view value);

// A well-formed Host header naming a loopback host ("127.0.0.1:8787", "[::1]:8787", "localhost").
// Requests naming any other host are refused, so a web page cannot reach the
// service through a DNS name rebound to 127.0.0.1.
bool is_loopback_host_header(std::string_view value);

}  // namespace orvik::devservice
