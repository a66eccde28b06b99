// Reading one feed address's answer: no update, a release description, or an answer
// that sends the updater on to the next address.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::update {

inline constexpr std::string_view kPlatformKey = "linux-x86_64";

struct Release {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string url;
    std::string signature;  // the text of the .minisig file
};

struct FeedAnswer {
    enum class Kind {
        none,         // 204: no update, the check ends
        release,      // a release description for this platform
        next_address, // failed, not 2xx, or not a release description
        failed,       // a release description without url/signature for this platform
    };
    Kind kind = Kind::next_address;
    Release release;
    std::string reason;  // why, for next_address and failed
};

FeedAnswer read_feed_answer(long status, std::string_view body, std::string_view platform_key = kPlatformKey);

// The first address with its placeholders filled in.
std::string feed_address(std::string_view template_url, std::string_view target, std::string_view arch,
                         std::string_view current_version);

}  // namespace orvik::update
