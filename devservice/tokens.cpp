/*
 * Produces hex-encoded random tokens and credential digests with libsodium, initialising the
 * library once per process before either call uses it.
 */
#include "tokens.hpp"

#include <sodium.h>

#include <mutex>
#include <vector>

namespace orvik::devservice {
namespace {

// Writes two lowercase hex digits per byte, high nibble first, so n bytes give 2n characters; for
// example 0xA5 becomes "a5".
std::string to_hex(const unsigned char* data, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0xf];
    }
    return out;
}

void ensure_sodium() {
    static std::once_flag once;
    // Fails only without an entropy source, which the random calls then report by aborting.
    std::call_once(once, [] {
        if (sodium_init() < 0) return;
    });
}

}  // namespace

std::string random_token(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    ensure_sodium();
    randombytes_buf(buf.data(), buf.size());
    return to_hex(buf.data(), buf.size());
}

std::string credential_digest(std::string_view credential) {
    ensure_sodium();
    // The digest has crypto_generichash_BYTES bytes and is computed with no key, so equal
    // credentials always give equal hex text.
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(credential.data()),
                       credential.size(), nullptr, 0);
    return to_hex(out, sizeof out);
}

}  // namespace orvik::devservice
