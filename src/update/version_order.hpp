// Release versions (major.minor.patch, an optional pre-release, build metadata ignored)
// and their order, as the updater decides whether an offered release is newer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvik::update {

struct Version {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;  // empty: a release, which orders after its pre-releases
};

Result<Version> parse_version(std::string_view text);

// Negative, zero or positive as a orders before, equal to or after b.
int compare_versions(const Version& a, const Version& b);

// True when `offered` parses and orders strictly after `running`.
Result<bool> is_newer(std::string_view offered, std::string_view running);

}  // namespace orvik::update
