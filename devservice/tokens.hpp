// Random tokens and the digest under which credentials are kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik::devservice {

// Hex text of `bytes` random bytes from the system's generator.
std::string random_token(std::size_t bytes);

// Hex BLAKE2b-256 digest: credentials are looked up by it and never kept in clear.
std::string credential_digest(std::string_view credential);

}  // namespace orvik::devservice
