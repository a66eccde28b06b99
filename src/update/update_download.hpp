// Blocking HTTP GETs for the updater's worker: HTTPS only (plain HTTP only to a loopback
// host), redirects only within HTTPS, a size cap, and a body cut short is a failure.
#pragma once

#include <stop_token>
#include <string>

#include "base/result.hpp"

namespace orvik::update {

// Empty when the updater may ask `url`; otherwise why not.
std::string refuse_address(const std::string& url);

struct Fetched {
    long status = 0;
    std::string body;
};

// A stop requested on `stop` cuts the transfer short, as a failure.
Result<Fetched> fetch_text(const std::string& url, size_t max_bytes, std::stop_token stop = {});
// Appends the body to the file `fd`; a status outside 2xx is a failure.
Status download_to(const std::string& url, int fd, size_t max_bytes, std::stop_token stop = {});

}  // namespace orvik::update
