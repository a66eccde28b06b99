// minisign public keys and signatures, verified with libsodium. Only prehashed (`ED`)
// signatures are accepted: the legacy form signs the whole file unhashed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::update {

using KeyId = std::array<std::uint8_t, 8>;
using Digest = std::array<std::uint8_t, 64>;  // BLAKE2b-512 of the signed file

struct PublicKey {
    KeyId id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    std::array<std::uint8_t, 2> algorithm{};
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The key as the build setting stores it: the base64 of the whole public-key file.
Result<PublicKey> parse_public_key_setting(std::string_view base64_of_file);
// The key file's text (its untrusted comment line, then the key line), or the key line alone.
Result<PublicKey> parse_public_key_file(std::string_view text);
Result<Signature> parse_signature(std::string_view minisig_text);

Digest digest_bytes(std::span<const std::uint8_t> bytes);
Result<Digest> digest_file(const std::string& path);
// The whole file behind `fd`, from its start whatever its offset (the offset is left as it was).
Result<Digest> digest_fd(int fd);

// Checks the algorithm, the key id, the file's signature and the trusted comment's;
// answers the trusted comment, which only now may be believed.
Result<std::string> verify(const PublicKey& key, const Signature& sig, const Digest& file_digest);

}  // namespace orvik::update
