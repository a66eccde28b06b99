// The updater's portable core: feed answers, version order, and the refusals of a
// downloaded release, each against real signatures made by the minisign tool.
#include <gtest/gtest.h>

#include <sodium.h>

#include <tuple>

#include "update/minisign.hpp"
#include "update/release_feed.hpp"
#include "update/release_verification.hpp"
#include "update/version_order.hpp"
#include "support/minisign_keys.hpp"

namespace orvik::update {
namespace {

using Kind = FeedAnswer::Kind;

TEST(ReleaseFeed, ReadsEachFormOfAnswer) {
    struct Case {
        long status;
        const char* body;
        Kind kind;
        const char* url;
    };
    // 204 means no update even with a body; other non-2xx statuses, and 2xx bodies that are not an
    // object with a string version, move on to the next address. A release missing url or
    // signature, at the top or under linux-x86_64, is failed; 201 counts like 200, and from a
    // platforms map the linux-x86_64 entry is chosen.
    const Case cases[] = {
        {204, "", Kind::none, ""},
        {204, "{\"version\":\"9.0.0\",\"url\":\"u\",\"signature\":\"s\"}", Kind::none, ""},
        {500, "", Kind::next_address, ""},
        {404, "{\"version\":\"9.0.0\",\"url\":\"u\",\"signature\":\"s\"}", Kind::next_address, ""},
        {200, "<html>", Kind::next_address, ""},
        {200, "[1]", Kind::next_address, ""},
        {200, "{\"url\":\"u\",\"signature\":\"s\"}", Kind::next_address, ""},
        {200, "{\"version\":2,\"url\":\"u\",\"signature\":\"s\"}", Kind::next_address, ""},
        {200, "{\"version\":\"2.0.0\",\"notes\":\"n\",\"url\":\"https://x/a\",\"signature\":\"s\"}", Kind::release,
         "https://x/a"},
        {201,
         "{\"version\":\"2.0.0\",\"platforms\":{\"darwin-aarch64\":{\"url\":\"mac\",\"signature\":\"s\"},"
         "\"linux-x86_64\":{\"url\":\"https://x/l\",\"signature\":\"s\"}}}",
         Kind::release, "https://x/l"},
        {200, "{\"version\":\"2.0.0\",\"url\":\"https://x/a\"}", Kind::failed, ""},
        {200, "{\"version\":\"2.0.0\",\"signature\":\"s\"}", Kind::failed, ""},
        {200, "{\"version\":\"2.0.0\",\"platforms\":{\"darwin-aarch64\":{\"url\":\"u\",\"signature\":\"s\"}}}",
         Kind::failed, ""},
        {200, "{\"version\":\"2.0.0\",\"platforms\":{\"linux-x86_64\":{\"url\":\"u\"}}}", Kind::failed, ""},
    };
    for (const auto& c : cases) {
        auto answer = read_feed_answer(c.status, c.body);
        EXPECT_EQ(answer.kind, c.kind) << c.status << " " << c.body;
        // Only release answers carry a url and version to check.
        if (c.kind == Kind::release) {
            EXPECT_EQ(answer.release.url, c.url) << c.body;
            EXPECT_EQ(answer.release.version, "2.0.0");
        }
    }
}

TEST(ReleaseFeed, FillsTheAddressTemplate) {
    // Each {{name}} is replaced; current_version is percent-encoded, + to %2B and & to %26, while
    // - and . stay as they are.
    EXPECT_EQ(feed_address("https://h/api/update?target={{target}}&arch={{arch}}&current_version={{current_version}}",
                           "linux", "x86_64", "1.0.0-rc.1+b&x"),
              "https://h/api/update?target=linux&arch=x86_64&current_version=1.0.0-rc.1%2Bb%26x");
}

TEST(VersionOrder, OrdersReleasesAndPreReleases) {
    // Semantic Versioning precedence: numeric parts compare as numbers, so 1.10.0 > 1.9.0; a
    // pre-release sorts below its release; rc.2 < rc.10; an alphanumeric identifier outranks a
    // numeric one; with an equal prefix the shorter identifier list sorts first; build metadata
    // after + is ignored.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"1.0.0", "1.0.0", 0},          {"1.0.1", "1.0.0", 1},        {"1.10.0", "1.9.0", 1},
        {"2.0.0", "10.0.0", -1},        {"1.0.0-rc.1", "1.0.0", -1},  {"1.0.0-rc.2", "1.0.0-rc.10", -1},
        {"1.0.0-alpha", "1.0.0-1", 1},  {"1.0.0-rc", "1.0.0-rc.1", -1}, {"1.0.0+build.9", "1.0.0", 0},
    };
    for (auto [a, b, expected] : cases) {
        auto va = parse_version(a), vb = parse_version(b);
        ASSERT_TRUE(va && vb) << a << " " << b;
        EXPECT_EQ(compare_versions(*va, *vb), expected) << a << " vs " << b;
        // Swapping the arguments must negate the result.
        EXPECT_EQ(compare_versions(*vb, *va), -expected) << b << " vs " << a;
    }
    // Rejected: too few or too many parts, a leading zero, an empty pre-release or identifier, a
    // prefix or leading space, non-digits, and a component too large to parse.
    for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-a..b", "v1.0.0", "1.0.x", " 1.0.0",
                            "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_version(bad)) << bad;
    // An unparsable candidate version is not newer.
    EXPECT_FALSE(is_newer("garbage", "1.0.0"));
}

TEST(PublicKeySetting, ReadsTheBase64OfTheKeyFile) {
    test::MinisignKeys keys;
    // make_key returns the key file's text and key_setting the base64 form the setting takes; both
    // must parse to the same key and id.
    std::string file = keys.make_key("vendor");
    std::string setting = keys.key_setting("vendor");
    EXPECT_EQ(setting.size(), 152u);
    auto from_setting = parse_public_key_setting(setting);
    auto from_file = parse_public_key_file(file);
    ASSERT_TRUE(from_setting && from_file);
    EXPECT_EQ(from_setting->key, from_file->key);
    EXPECT_EQ(from_setting->id, from_file->id);
    // The old form of the setting, the key line alone, is not base64 of a key file.
    std::string key_line = file.substr(file.find('\n') + 1, 56);
    EXPECT_FALSE(parse_public_key_setting(key_line));
    EXPECT_FALSE(parse_public_key_setting("not base64!"));
}

class ReleaseRefusals : public ::testing::Test {
protected:
    // Two keys, so signatures by an unpinned key can be tested; only vendor is pinned, and the
    // archive's content is arbitrary.
    void SetUp() override {
        keys.make_key("vendor");
        keys.make_key("other");
        archive = keys.write("orvik-ai-2.0.0-linux-x86_64.tar.zst", std::string(4096, 'x') + "archive");
        pinned = *parse_public_key_setting(keys.key_setting("vendor"));
    }
    // legacy asks for the old signature form that the verifier must refuse.
    std::string sign(const std::string& key, const std::string& comment, bool legacy = false) {
        return keys.sign(key, archive, comment, legacy);
    }
    // The archive is digested again on each call, so rewriting the file between checks changes the
    // result; a digest error is returned as it is.
    Status check(const std::string& minisig, const std::string& feed_version = "2.0.0",
                 const std::string& running = "1.0.0") {
        auto digest = digest_file(archive);
        if (!digest) return digest.take_error();
        return verify_release(pinned, minisig, *digest, {feed_version, running});
    }
    test::MinisignKeys keys;
    std::string archive;
    PublicKey pinned;
};

// Replaces the line at index, counting from 0, and keeps every newline: replace_line of a\nb\n at
// 1 with X gives a\nX\n. An index past the last line leaves the text unchanged.
std::string replace_line(const std::string& text, int index, const std::string& line) {
    std::string out;
    size_t start = 0;
    for (int i = 0; start <= text.size(); ++i) {
        size_t nl = text.find('\n', start);
        std::string current = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        out += (i == index ? line : current);
        if (nl == std::string::npos) break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

// The line at index, counting from 0, without its newline.
std::string line_of(const std::string& text, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST_F(ReleaseRefusals, AcceptsOnlyAGenuineNewerRelease) {
    std::string comment = make_trusted_comment("2.0.0", "linux", "x86_64");
    std::string good = sign("vendor", comment);
    // The genuine signature must pass before any refusal below means anything.
    ASSERT_TRUE(check(good)) << check(good).error();

    // Another key whose signature line claims the pinned key's id.
    std::string forged = sign("other", comment);
    {
        // The .minisig's second line decodes to 74 bytes; the key id starts at offset 2 and is
        // overwritten with the pinned id, keeping the other key's signature bytes.
        std::vector<unsigned char> raw(74);
        size_t len = 0;
        std::string line = line_of(forged, 1);
        ASSERT_EQ(sodium_base642bin(raw.data(), raw.size(), line.data(), line.size(), nullptr, &len, nullptr,
                                    sodium_base64_VARIANT_ORIGINAL),
                  0);
        std::copy(pinned.id.begin(), pinned.id.end(), raw.begin() + 2);
        std::string encoded(sodium_base64_encoded_len(74, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(encoded.data(), encoded.size(), raw.data(), 74, sodium_base64_VARIANT_ORIGINAL);
        // libsodium's encoded length counts the trailing NUL, which is dropped here.
        encoded.pop_back();
        forged = replace_line(forged, 1, encoded);
    }

    struct Case {
        const char* name;
        std::string minisig;
        std::string feed_version = "2.0.0";
        std::string running = "1.0.0";
        const char* says;
    };
    // Each case changes one thing from the good signature, and the refusal must name it. The
    // edited-comment case also moves the feed to 3.0.0, so only the signature over the comment can
    // catch it.
    const Case cases[] = {
        {"another key", sign("other", comment), "2.0.0", "1.0.0", "another key"},
        {"another key under the pinned key id", forged, "2.0.0", "1.0.0", "does not match"},
        {"edited trusted comment", replace_line(good, 2, "trusted comment: " + make_trusted_comment("3.0.0", "linux", "x86_64")),
         "3.0.0", "1.0.0", "trusted comment does not match"},
        {"legacy unhashed signature", sign("vendor", comment, true), "2.0.0", "1.0.0", "legacy"},
        {"signed version differs from the feed", good, "2.0.1", "1.0.0", "is not the offered"},
        {"replay of the running version", good, "2.0.0", "2.0.0", "not newer"},
        {"rollback to an older version", good, "2.0.0", "2.1.0", "not newer"},
        {"signed for another architecture", sign("vendor", make_trusted_comment("2.0.0", "linux", "aarch64")), "2.0.0",
         "1.0.0", "aarch64"},
        {"truncated signature file", good.substr(0, good.size() / 2), "2.0.0", "1.0.0", "signature"},
    };
    for (const auto& c : cases) {
        Status s = check(c.minisig, c.feed_version, c.running);
        ASSERT_FALSE(s) << c.name;
        EXPECT_NE(s.error().find(c.says), std::string::npos) << c.name << ": " << s.error();
    }

    // A flipped bit anywhere in the archive.
    std::string bytes = test::read_file_text(archive);
    // Flipping the low bit of the middle byte changes the digest, while good still signs the
    // original bytes.
    bytes[bytes.size() / 2] ^= 0x01;
    // Overwrites the file that archive names, so check reads the altered bytes.
    keys.write("orvik-ai-2.0.0-linux-x86_64.tar.zst", bytes);
    Status flipped = check(good);
    ASSERT_FALSE(flipped);
    EXPECT_NE(flipped.error().find("archive does not match"), std::string::npos) << flipped.error();
}

}  // namespace
}  // namespace orvik::update
