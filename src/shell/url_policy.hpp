// Which addresses the URL opener hands to the browser.
#pragma once

#include <string>
#include <string_view>

namespace orvik::shell {
// Only http, https and mailto addresses, with no control characters.
bool openable_url(std::string_view url);

// A mailto: address with only the fields a mail program fills in for the user
// to see (subject, body, cc, bcc); others, such as attach=, could make it
// attach a file of the user's. Any other address comes back as it is.
std::string with_safe_mailto_fields(std::string_view url);

// Whether the address's query or fragment (as written or percent-decoded)
// carries the credential `cookies` ("name=value; ..."): the whole text or any
// one value long enough to be a secret. Such an address never leaves.
bool url_carries_credential(std::string_view url, std::string_view cookies);
}  // namespace orvik::shell
