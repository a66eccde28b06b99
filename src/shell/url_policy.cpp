#include "shell/url_policy.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace orvik::shell {

bool openable_url(std::string_view url) {
    if (url.empty() || url.size() > 8192) return false;
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    auto starts = [&](std::string_view p) { return lower.compare(0, p.size(), p) == 0; };
    if (starts("mailto:")) return url.size() > 7;
    if (starts("https://")) return url.size() > 8;
    if (starts("http://")) return url.size() > 7;
    return false;
}

}  // namespace orvik::shell
