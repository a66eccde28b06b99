// The release feed's answer and the signature and key files come from the network or
// the build: none of them may crash the parsers, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/minisign.hpp"
#include "update/release_feed.hpp"
#include "update/release_verification.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto answer = orvik::update::read_feed_answer(200, text);
    (void)answer;
    if (auto sig = orvik::update::parse_signature(text)) {
        orvik::update::PublicKey key{};
        (void)orvik::update::verify(key, *sig, orvik::update::digest_bytes({data, size}));
        (void)orvik::update::parse_trusted_comment(sig->trusted_comment);
    }
    (void)orvik::update::parse_public_key_setting(text);
    (void)orvik::update::parse_public_key_file(text);
    return 0;
}
