/*
 * Parses major.minor.patch with an optional dot-separated pre-release and ignored build metadata,
 * then orders versions field by field. Pre-release identifiers are compared numerically when both
 * are digits and as ASCII text otherwise. is_newer parses both sides and is the entry point the
 * updater uses.
 */
#include "update/version_order.hpp"

#include <charconv>

namespace orvik::update {
namespace {

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool parse_number(std::string_view s, unsigned long long& out) {
    // Leading zeros are refused, and from_chars fails on values beyond unsigned long long, so
    // neither "01" nor a 25-digit part is a version.
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

bool identifier_ok(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

int compare_identifiers(const std::string& a, const std::string& b) {
    bool an = all_digits(a), bn = all_digits(b);
    if (an && bn) {
        // Digit identifiers from parse_version carry no leading zeros, so the longer one is
        // larger: "9" orders before "10".
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
    }
    if (an != bn) return an ? -1 : 1;  // numeric identifiers order first
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
    auto bad = [&] { return error("not a version: \"" + std::string(text.substr(0, 64)) + "\""); };
    std::string_view rest = text;
    // For "1.2.3-rc.1+b.5", the build part is dropped first, then "rc.1" splits off at the first
    // '-', leaving "1.2.3"; any hyphen after that one stays inside the pre-release.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) rest = rest.substr(0, plus);
    std::string_view pre;
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        pre = rest.substr(dash + 1);
        rest = rest.substr(0, dash);
        if (pre.empty()) return bad();
    }
    Version v;
    unsigned long long* parts[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = rest.find('.');
        std::string_view part = i < 2 ? rest.substr(0, dot) : rest;
        if ((i < 2 && dot == std::string_view::npos) || !parse_number(part, *parts[i])) return bad();
        if (i < 2) rest = rest.substr(dot + 1);
    }
    while (!pre.empty()) {
        auto dot = pre.find('.');
        std::string_view id = pre.substr(0, dot);
        if (!identifier_ok(id) || (all_digits(id) && id.size() > 1 && id[0] == '0')) return bad();
        v.pre.emplace_back(id);
        if (dot == std::string_view::npos) break;
        pre = pre.substr(dot + 1);
        if (pre.empty()) return bad();
    }
    return v;
}

int compare_versions(const Version& a, const Version& b) {
    for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
        if (x != y) return x < y ? -1 : 1;
    // A release orders after its pre-releases: 1.0.0 comes after 1.0.0-rc.1.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : a.pre.empty() ? 1 : -1;
    for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i)
        if (int c = compare_identifiers(a.pre[i], b.pre[i])) return c;
    // When the leading identifiers are equal, the longer list orders later: rc comes before rc.1.
    return a.pre.size() == b.pre.size() ? 0 : a.pre.size() < b.pre.size() ? -1 : 1;
}

Result<bool> is_newer(std::string_view offered, std::string_view running) {
    auto o = parse_version(offered);
    if (!o) return o.take_error();
    auto r = parse_version(running);
    if (!r) return r.take_error();
    return compare_versions(*o, *r) > 0;
}

}  // namespace orvik::update
