// What a page may ask of the HTTP facility: the header names browsers keep from
// scripts (they frame and route the request, or speak for the browser), and the
// bounds that keep one page from exhausting memory or threads.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvik::shell {

// A buffered response body larger than this ends the transfer with an error.
inline constexpr std::size_t kMaxResponseBytes = 16 * 1024 * 1024;
// Transfers one facility runs at once; more are refused until one ends.
inline constexpr std::size_t kMaxRequestsInFlight = 16;

// Host, Content-Length, Transfer-Encoding, Connection, Keep-Alive, TE, Trailer,
// Upgrade, Expect and the rest of the Fetch standard's list, Proxy-* and Sec-*;
// case-insensitive.
bool is_forbidden_request_header(std::string_view name);

}  // namespace orvik::shell
