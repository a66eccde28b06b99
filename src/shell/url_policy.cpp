/*
 * Decides which addresses may go to the browser. openable_url admits only http, https and mailto
 * addresses of bounded length with no control characters. with_safe_mailto_fields cuts a mailto
 * query down to four fields, and url_carries_credential searches an address's query and fragment
 * for the cookie credential or any of its values. Both share percent_decoded, which also turns '+'
 * into a space, so a name or secret hidden by either encoding is still matched.
 */
#include "shell/url_policy.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/ascii_lower.hpp"

namespace orvik::shell {
namespace {

// Shorter values are too common in addresses to tell a secret by.
constexpr std::size_t kShortestSecret = 6;

// Value of one hex digit in either case; -1 marks a character that is not one, which
// percent_decoded uses to leave a stray '%' as written.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both following characters must exist and be hex digits; otherwise the '%' is copied as
        // it stands, so "100%" and "%zz" come back unchanged while "a%2Fb" becomes "a/b".
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The whole credential and each cookie's value.
std::vector<std::string_view> secrets_of(std::string_view cookies) {
    std::vector<std::string_view> out;
    // The whole trimmed string counts as a secret too, so an address holding the full cookie text
    // is caught even when each value alone is short. For "sid=abc123; theme=dark" the secrets are
    // the whole text and "abc123"; "dark" is below six characters.
    if (trimmed(cookies).size() >= kShortestSecret) out.push_back(trimmed(cookies));
    while (!cookies.empty()) {
        const std::size_t end = cookies.find(';');
        std::string_view pair = cookies.substr(0, end);
        cookies = end == std::string_view::npos ? std::string_view() : cookies.substr(end + 1);
        const std::size_t eq = pair.find('=');
        // A pair without '=' counts whole as its value.
        std::string_view value = trimmed(eq == std::string_view::npos ? pair : pair.substr(eq + 1));
        if (value.size() >= kShortestSecret) out.push_back(value);
    }
    return out;
}

}  // namespace

bool openable_url(std::string_view url) {
    if (url.empty() || url.size() > 8192) return false;
    // Any byte below 0x20, or DEL, refuses the address, so a newline or tab cannot ride along.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    auto starts = [&](std::string_view p) { return lower.compare(0, p.size(), p) == 0; };
    if (starts("mailto:")) return url.size() > 7;
    if (starts("https://")) return url.size() > 8;
    if (starts("http://")) return url.size() > 7;
    return false;
}

std::string with_safe_mailto_fields(std::string_view url) {
    const std::size_t q = url.find('?');
    // Only addresses whose first seven characters, through ascii_lower, read "mailto:" and that
    // hold a '?' are filtered; all others come back unchanged.
    if (ascii_lower(url.substr(0, 7)) != "mailto:" || q == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, q));
    char separator = '?';
    std::string_view fields = url.substr(q + 1);
    for (;;) {
        const std::size_t amp = fields.find('&');
        const std::string_view field = fields.substr(0, amp);
        // The name is percent-decoded before the comparison, so "%73ubject" counts as subject,
        // while the kept field is copied as written. For "mailto:a@b?attach=/x&Subject=Hi" the
        // answer is "mailto:a@b?Subject=Hi".
        const std::string name = ascii_lower(percent_decoded(field.substr(0, field.find('='))));
        if (name == "subject" || name == "body" || name == "cc" || name == "bcc") {
            out += separator;
            out += field;
            separator = '&';
        }
        // The loop ends after the last field; an empty field from "&&" matches no name and is
        // dropped.
        if (amp == std::string_view::npos) break;
        fields.remove_prefix(amp + 1);
    }
    return out;
}

bool url_carries_credential(std::string_view url, std::string_view cookies) {
    const std::size_t start = url.find_first_of("?#");
    // Only text from the first '?' or '#' on is searched, so the host and path are never matched
    // against the cookies.
    if (start == std::string_view::npos) return false;
    const std::string_view rest = url.substr(start);
    // Decoded twice over, so a value encoded twice is still found.
    const std::string once = percent_decoded(rest);
    const std::string twice = percent_decoded(once);
    // With no cookie text of six or more characters there are no secrets, and the answer is false.
    for (std::string_view secret : secrets_of(cookies)) {
        for (std::string_view text : {rest, std::string_view(once), std::string_view(twice)})
            if (text.find(secret) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace orvik::shell
