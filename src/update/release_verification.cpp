/*
 * Decides whether a downloaded archive may be installed. The minisign text is parsed and its
 * signature checked against the archive digest under the given key. The trusted comment that check
 * yields is split into version, target and arch, which must match the offer and name a version
 * newer than the running one. make_trusted_comment writes the same form that parse_trusted_comment
 * reads.
 */
#include "update/release_verification.hpp"

#include "update/version_order.hpp"

namespace orvik::update {

ReleaseClaim parse_trusted_comment(std::string_view comment) {
    ReleaseClaim claim;
    // Words are split on single spaces. A word without a colon, such as the leading "orvik-ai", or
    // an empty one from a double space, is skipped, and a repeated key keeps its last value. For
    // "orvik-ai version:1.4.0 target:linux arch:x86_64" the claim is 1.4.0, linux and x86_64.
    while (!comment.empty()) {
        auto space = comment.find(' ');
        std::string_view word = comment.substr(0, space);
        comment = space == std::string_view::npos ? std::string_view{} : comment.substr(space + 1);
        auto colon = word.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = word.substr(0, colon), value = word.substr(colon + 1);
        if (name == "version") claim.version = value;
        else if (name == "target") claim.target = value;
        else if (name == "arch") claim.arch = value;
    }
    return claim;
}

std::string make_trusted_comment(std::string_view version, std::string_view target, std::string_view arch) {
    return "orvik-ai version:" + std::string(version) + " target:" + std::string(target) + " arch:" + std::string(arch);
}

Status verify_release(const PublicKey& key, std::string_view minisig_text, const Digest& archive_digest,
                      const Expected& expected) {
    auto sig = parse_signature(minisig_text);
    if (!sig) return sig.take_error();
    auto comment = verify(key, *sig, archive_digest);
    if (!comment) return comment.take_error();
    auto claim = parse_trusted_comment(*comment);
    if (claim.version != expected.feed_version)
        return error("release: signed version \"" + claim.version + "\" is not the offered " + expected.feed_version);
    if (claim.target != expected.target || claim.arch != expected.arch)
        return error("release: signed for " + claim.target + "/" + claim.arch + ", not " + expected.target + "/" +
                     expected.arch);
    auto newer = is_newer(claim.version, expected.running_version);
    if (!newer) return newer.take_error();
    if (!*newer)
        return error("release: version " + claim.version + " is not newer than the running " +
                     expected.running_version);
    return Status::success();
}

}  // namespace orvik::update
