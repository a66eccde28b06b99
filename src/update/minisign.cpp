/*
 * Parses minisign key and signature files and checks signatures with libsodium. Text is split into
 * lines, and base64 lines are decoded into fixed-size parts. A file is hashed with BLAKE2b-512
 * from memory or from a descriptor. verify then checks that the key signed that digest and that
 * the trusted comment was signed with it; only the comment verify returns is to be believed, not
 * the parsed one.
 */
#include "update/minisign.hpp"

#include <sodium.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace orvik::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
    // sodium_init runs once, on the first call; its outcome is remembered and reported by each
    // caller that checks it.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Result<std::vector<std::uint8_t>> from_base64(std::string_view text, size_t max) {
    // max bounds the decoded size: sodium_base642bin fails when the text decodes to more than the
    // buffer holds, so oversize input becomes "invalid base64".
    std::vector<std::uint8_t> out(max);
    size_t len = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return error("invalid base64");
    out.resize(len);
    return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // CRLF files read like LF ones; trailing empty lines are dropped below, so "a\r\nb\n\n"
        // gives "a" and "b".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text = text.substr(nl + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

Result<PublicKey> parse_public_key_file(std::string_view text) {
    auto lines = lines_of(text);
    // A two-line file must start with the untrusted comment; a single line is taken as the key
    // line itself.
    if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) lines.erase(lines.begin());
    if (lines.size() != 1) return error("update key: not a minisign public key");
    auto raw = from_base64(lines[0], 64);
    // The decoded key is 42 bytes: the two algorithm bytes "Ed", an 8-byte key id and the 32-byte
    // Ed25519 key.
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
        return error("update key: not a minisign Ed25519 public key");
    PublicKey key;
    std::copy_n(raw->begin() + 2, 8, key.id.begin());
    std::copy_n(raw->begin() + 10, 32, key.key.begin());
    return key;
}

Result<PublicKey> parse_public_key_setting(std::string_view base64_of_file) {
    // 512 bytes bounds the decoded file, which holds a comment line and the key line.
    auto file = from_base64(base64_of_file, 512);
    if (!file) return error("update key: the setting is not base64");
    return parse_public_key_file(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

Result<Signature> parse_signature(std::string_view minisig_text) {
    auto lines = lines_of(minisig_text);
    // Four lines in order: untrusted comment, signature, trusted comment, then the signature over
    // signature and comment.
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return error("signature: not a minisign signature file");
    auto sig = from_base64(lines[1], 128);
    // 74 bytes: two algorithm bytes, the 8-byte key id and a 64-byte Ed25519 signature.
    if (!sig || sig->size() != 74) return error("signature: malformed signature line");
    auto global = from_base64(lines[3], 128);
    if (!global || global->size() != 64) return error("signature: malformed trusted comment signature");
    Signature out;
    std::copy_n(sig->begin(), 2, out.algorithm.begin());
    std::copy_n(sig->begin() + 2, 8, out.key_id.begin());
    std::copy_n(sig->begin() + 10, 64, out.signature.begin());
    // The comment is kept without its "trusted comment: " prefix, as that is the text the global
    // signature covers.
    out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    std::copy_n(global->begin(), 64, out.global_signature.begin());
    return out;
}

Digest digest_bytes(std::span<const std::uint8_t> bytes) {
    // A failed sodium_init is not reported here.
    sodium_ready();
    Digest d;
    crypto_generichash(d.data(), d.size(), bytes.data(), bytes.size(), nullptr, 0);
    return d;
}

Result<Digest> digest_fd(int fd) {
    if (!sodium_ready()) return error("libsodium failed to start");
    crypto_generichash_state state;
    // 64 is the output length, matching Digest, so the result is BLAKE2b-512.
    crypto_generichash_init(&state, nullptr, 0, 64);
    std::vector<std::uint8_t> buf(1 << 16);
    for (off_t at = 0;;) {
        // pread at an explicit offset reads the file from its start and leaves the descriptor's
        // own offset untouched; EINTR retries the same read.
        ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error("cannot read the file to check");
        if (n == 0) break;
        crypto_generichash_update(&state, buf.data(), static_cast<size_t>(n));
        at += n;
    }
    Digest d;
    crypto_generichash_final(&state, d.data(), d.size());
    return d;
}

Result<Digest> digest_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error("cannot read " + path);
    auto d = digest_fd(fd);
    ::close(fd);
    return d;
}

Result<std::string> verify(const PublicKey& key, const Signature& sig, const Digest& file_digest) {
    if (!sodium_ready()) return error("libsodium failed to start");
    // "Ed" is the legacy form and is refused; "ED" is the prehashed form, whose signature covers
    // the 64-byte digest rather than the file.
    if (sig.algorithm[0] == 'E' && sig.algorithm[1] == 'd')
        return error("signature: legacy (not prehashed) signatures are refused");
    if (sig.algorithm[0] != 'E' || sig.algorithm[1] != 'D') return error("signature: unknown algorithm");
    if (sig.key_id != key.id) return error("signature: made with another key");
    // The key id check only picks the key; this check is what proves the file.
    if (crypto_sign_verify_detached(sig.signature.data(), file_digest.data(), file_digest.size(), key.key.data()) != 0)
        return error("signature: the archive does not match its signature");
    // The global signature covers the 64 signature bytes followed by the trusted comment's bytes,
    // so a comment cannot be moved onto another signature.
    std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
    global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
        return error("signature: the trusted comment does not match its signature");
    return sig.trusted_comment;
}

}  // namespace orvik::update
