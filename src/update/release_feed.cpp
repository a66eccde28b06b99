/*
 * Interprets one update feed answer and builds feed addresses. read_feed_answer maps the HTTP
 * status and JSON body to a FeedAnswer: 204 ends the check, and non-2xx or unusable bodies send
 * the updater on. A release description yields a Release whose url and signature come from the top
 * level or from the platform's entry. feed_address fills the template's placeholders with
 * percent-encoded values.
 */
#include "update/release_feed.hpp"

#include "base/json.hpp"

namespace orvik::update {
namespace {

FeedAnswer next(std::string reason) { return {FeedAnswer::Kind::next_address, {}, std::move(reason)}; }
FeedAnswer fail(std::string reason) { return {FeedAnswer::Kind::failed, {}, std::move(reason)}; }

// A missing or non-string member reads as empty, so notes and pub_date are optional.
std::string text_member(const Json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

std::string percent_encode(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // Unreserved characters stay as they are; every other byte becomes %XX in upper-case hex,
        // so "1.2 beta" gives "1.2%20beta".
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void replace_all(std::string& s, std::string_view from, const std::string& to) {
    // The search resumes after the inserted text, so a value that itself holds the placeholder is
    // not replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

FeedAnswer read_feed_answer(long status, std::string_view body, std::string_view platform_key) {
    if (status == 204) return {FeedAnswer::Kind::none, {}, {}};
    if (status < 200 || status > 299) return next("feed answered status " + std::to_string(status));
    // Parsed without exceptions: a malformed body comes back as a discarded value.
    Json doc = Json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return next("feed answer is not a JSON object");
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_string() || version->get<std::string>().empty())
        return next("feed answer has no version");

    Release release;
    release.version = version->get<std::string>();
    release.notes = text_member(doc, "notes");
    release.pub_date = text_member(doc, "pub_date");
    const Json* source = &doc;
    // Either url or signature at the top level marks a flat description. Only when both are absent
    // is the platforms map used, so a top-level url without a signature fails with "no signature"
    // rather than looking at platforms.
    if (!doc.contains("url") && !doc.contains("signature")) {
        auto platforms = doc.find("platforms");
        if (platforms == doc.end() || !platforms->is_object())
            return fail("release has no url or signature for " + std::string(platform_key));
        auto entry = platforms->find(std::string(platform_key));
        if (entry == platforms->end() || !entry->is_object())
            return fail("release has no entry for " + std::string(platform_key));
        source = &*entry;
    }
    release.url = text_member(*source, "url");
    release.signature = text_member(*source, "signature");
    // A description that reached here names a version but cannot be installed, so it answers
    // failed instead of sending the updater to the next address.
    if (release.url.empty()) return fail("release has no url for " + std::string(platform_key));
    if (release.signature.empty()) return fail("release has no signature for " + std::string(platform_key));
    return {FeedAnswer::Kind::release, std::move(release), {}};
}

std::string feed_address(std::string_view template_url, std::string_view target, std::string_view arch,
                         std::string_view current_version) {
    std::string out(template_url);
    replace_all(out, "{{target}}", percent_encode(target));
    replace_all(out, "{{arch}}", percent_encode(arch));
    replace_all(out, "{{current_version}}", percent_encode(current_version));
    return out;
}

}  // namespace orvik::update
