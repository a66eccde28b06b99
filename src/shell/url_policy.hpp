// Which addresses the URL opener hands to the browser.
#pragma once

#include <string_view>

namespace orvik::shell {
// Only http, https and mailto addresses, with no control characters.
bool openable_url(std::string_view url);
}  // namespace orvik::shell
