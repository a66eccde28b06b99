// Whether a downloaded archive may be installed: its signature under the pinned key,
// and a signed trusted comment naming the feed's version, this target and architecture,
// with that version newer than the running one (so an old signed release cannot return).
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "update/minisign.hpp"

namespace orvik::update {

struct ReleaseClaim {
    std::string version, target, arch;
};

// The `key:value` words of a trusted comment, as the release bundles write it.
ReleaseClaim parse_trusted_comment(std::string_view comment);
std::string make_trusted_comment(std::string_view version, std::string_view target, std::string_view arch);

struct Expected {
    std::string feed_version;
    std::string running_version;
    std::string target = "linux";
    std::string arch = "x86_64";
};

Status verify_release(const PublicKey& key, std::string_view minisig_text, const Digest& archive_digest,
                      const Expected& expected);

}  // namespace orvik::update
