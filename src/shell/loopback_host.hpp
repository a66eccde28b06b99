// Which host names count as this machine's loopback, where plain HTTP is allowed.
#pragma once

#include <string_view>

namespace orvik::shell {

// `localhost`, an IPv4 address in 127.0.0.0/8 written as a dotted quad, or `[::1]`.
// Case-insensitive; a name such as `127.evil.example` is not loopback.
bool is_loopback_host(std::string_view host);

}  // namespace orvik::shell
