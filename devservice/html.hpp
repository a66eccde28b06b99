// Escaping and the common frame of the service's HTML pages.
#pragma once

#include <string>
#include <string_view>

namespace orvik::devservice {

std::string html_escape(std::string_view text);

// A whole document: title, a small style sheet and the given body markup.
std::string html_page(std::string_view title, std::string_view body_html);

// Sent with every page: no scripts, no outside resources, forms post only here.
inline constexpr const char* kPageSecurityPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

}  // namespace orvik::devservice
