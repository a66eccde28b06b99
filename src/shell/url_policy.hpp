// Which addresses the URL opener hands to the browser.
#pragma once

#include <string_view>

namespace orvik::shell {
// Only http, https and mailto addresses, with no control characters.
bool openable_url(std::string_view url);

// Whether the address's query or fragment (as written or percent-decoded)
// carries the credential `cookies` ("name=value; ..."): the whole text or any
// one value long enough to be a secret. Such an address never leaves.
bool url_carries_credential(std::string_view url, std::string_view cookies);
}  // namespace orvik::shell
