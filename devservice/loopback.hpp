// Loopback checks for the listening address and for request Host headers.
#pragma once

#include <string_view>

namespace orvik::devservice {

// "localhost", 127.0.0.0/8 or ::1.
bool is_loopback_address(std::string_view host);

// A Host header naming a loopback host ("127.0.0.1:8787", "[::1]:8787", "localhost").
// Requests naming any other host are refused, so a web page cannot reach the
// service through a DNS name rebound to 127.0.0.1.
bool is_loopback_host_header(std::string_view value);

}  // namespace orvik::devservice
