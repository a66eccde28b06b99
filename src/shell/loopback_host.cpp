/*
 * Decides whether a host string names this machine's loopback: "localhost" in any case, exactly
 * "[::1]", or an IPv4 dotted quad whose first part is 127. The quad is parsed strictly, so names
 * that merely begin with 127 fail.
 */
#include "shell/loopback_host.hpp"

#include <array>
#include <optional>

namespace orvik::shell {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        // Only the first argument is folded, so the second must already be lowercase, as
        // "localhost" is.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// Four decimal parts of 0-255, as in 127.0.0.1; no octal, hex or shortened forms.
std::optional<std::array<int, 4>> dotted_quad(std::string_view text) {
    std::array<int, 4> parts{};
    size_t part = 0, digits = 0;
    int value = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0 || part == 3) return std::nullopt;
            parts[part++] = value;
            value = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 3) return std::nullopt;
            value = value * 10 + (c - '0');
            if (value > 255) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || part != 3) return std::nullopt;
    parts[3] = value;
    return parts;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
    // Only the bracketed "[::1]" counts; "::1" or another IPv6 spelling does not.
    if (equals_ignoring_case(host, "localhost") || host == "[::1]") return true;
    auto quad = dotted_quad(host);
    return quad && (*quad)[0] == 127;
}

}  // namespace orvik::shell
