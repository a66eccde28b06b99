// Which addresses the pages' HTTP facility may reach: the configured origins
// only, over HTTPS, with plain HTTP allowed for loopback hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/loopback_host.hpp"

namespace orvik::shell {

struct Origin {
    std::string scheme;  // lower case
    std::string host;    // lower case, brackets kept for IPv6
    int port = 0;        // explicit or the scheme's default
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> parse_origin(std::string_view url);

class OriginPolicy {
public:
    explicit OriginPolicy(const std::vector<std::string>& base_urls);
    // Empty when allowed; otherwise the reason.
    std::string check(std::string_view url) const;

private:
    std::vector<Origin> allowed_;
};

}  // namespace orvik::shell
