// Answers too long for one message. The first message carries a token and the
// first slice; the page asks for the others one message at a time, so the main
// loop never hands one long text to the view in a single turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik {

class BridgeOutbox {
public:
    static constexpr std::size_t kSlice = 1 << 20;
    // A page that went away never asks for the rest; the oldest answers go first.
    static constexpr std::size_t kKept = 16;

    explicit BridgeOutbox(std::size_t slice = kSlice) : slice_(slice) {}

    // The answer's JSON text as it is when it fits in a slice; otherwise "+",
    // a token, ":" and the first slice, with the rest kept for next().
    std::string first(std::string json_text);

    // "+" and the next slice of the answer `token`, or "=" and its last one.
    // Slices end only between UTF-8 characters.
    Result<std::string> next(std::string_view token);

private:
    struct Pending {
        std::string text;
        std::size_t at = 0;
    };
    std::size_t slice_end(const std::string& text, std::size_t at) const;

    std::size_t slice_;
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t next_token_ = 1;
};

}  // namespace orvik
