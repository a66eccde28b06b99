/*
 * Validates Host header values and recognises loopback hosts, using inet_pton for address
 * literals. parse_host_header splits a value into either a bracketed IPv6 literal or a host name
 * checked by is_host_name, followed by an optional port. is_loopback_host_header passes the
 * lower-cased host to is_loopback_address. That function accepts "localhost", any IPv4 address
 * whose first octet is 127, and ::1.
 */
#include "loopback.hpp"

#include "base/ascii_lower.hpp"

#include <arpa/inet.h>

#include <string>

namespace orvik::devservice {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_name_char(char c) { return is_digit(c) || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ipv4_literal(std::string_view text) {
    in_addr v4{};
    // inet_pton needs a NUL-terminated string, hence the copy. AF_INET accepts only the full
    // dotted-quad form, so "127.1" fails here.
    return inet_pton(AF_INET, std::string(text).c_str(), &v4) == 1;
}

// Labels of letters, digits and inner hyphens, at most 63 each and 253 in all, with
// no empty label (so no leading, trailing or doubled dot). A name whose last label
// is all digits must be an IPv4 literal, as URL parsers read it as one.
bool is_host_name(std::string_view name) {
    if (name.empty() || name.size() > 253) return false;
    std::string_view last;
    // start may equal name.size() so that the text after the last dot is still read; a trailing
    // dot yields an empty last label and fails.
    for (size_t start = 0; start <= name.size();) {
        size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) dot = name.size();
        std::string_view label = name.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!is_name_char(c)) return false;
        last = label;
        start = dot + 1;
    }
    bool numeric_end = true;
    for (char c : last) numeric_end = numeric_end && is_digit(c);
    return !numeric_end || is_ipv4_literal(name);
}

}  // namespace

bool is_loopback_address(std::string_view host) {
    if (host == "localhost") return true;
    std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::optional<HostHeader> parse_host_header(std::string_view value) {
    HostHeader parsed;
    std::string_view rest;
    if (!value.empty() && value.front() == '[') {
        auto close = value.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // close - 1 leaves out the opening bracket. An empty "[]" or a literal with a zone suffix
        // is rejected by inet_pton.
        std::string literal(value.substr(1, close - 1));
        in6_addr v6{};
        if (inet_pton(AF_INET6, literal.c_str(), &v6) != 1) return std::nullopt;
        parsed.host = ascii_lower(literal);
        rest = value.substr(close + 1);
    } else {
        auto colon = value.find(':');
        std::string_view name = value.substr(0, colon);
        if (!is_host_name(name)) return std::nullopt;
        parsed.host = ascii_lower(name);
        // rest keeps the colon, so the shared port check below sees ':' just as it does after a
        // closing bracket.
        rest = colon == std::string_view::npos ? std::string_view() : value.substr(colon);
    }
    if (rest.empty()) return parsed;
    std::string_view digits = rest.substr(1);
    // After "[::1]" the rest must begin with ':', and a bare ":" leaves no digits and fails. Five
    // digits cap the value at 99999 before the range check, so the int cannot overflow.
    if (rest.front() != ':' || digits.empty() || digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        port = port * 10 + (c - '0');
    }
    // Port 0 parses but is refused, so "host:0" and "host:00000" both fail.
    if (port < 1 || port > 65535) return std::nullopt;
    parsed.port = port;
    return parsed;
}

bool is_loopback_host_header(std::string_view value) {
    auto parsed = parse_host_header(value);
    return parsed && is_loopback_address(parsed->host);
}

}  // namespace orvik::devservice
