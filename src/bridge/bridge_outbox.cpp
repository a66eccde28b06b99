/*
 * Slices long answers. first() keeps the full text under a rising token in pending_. next() serves
 * each following slice from the stored position, and the last slice removes the entry.
 */
#include "bridge/bridge_outbox.hpp"

#include <charconv>

namespace orvik {

std::size_t BridgeOutbox::slice_end(const std::string& text, std::size_t at) const {
    std::size_t end = std::min(at + slice_, text.size());
    // Back off continuation bytes (10xxxxxx) so no character is cut in two.
    while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

std::string BridgeOutbox::first(std::string json_text) {
    if (json_text.size() <= slice_) return json_text;
    const std::uint64_t token = next_token_++;
    const std::size_t end = slice_end(json_text, 0);
    std::string out = "+" + std::to_string(token) + ":" + json_text.substr(0, end);
    pending_[token] = Pending{std::move(json_text), end};
    while (pending_.size() > kKept) pending_.erase(pending_.begin());
    return out;
}

Result<std::string> BridgeOutbox::next(std::string_view token) {
    std::uint64_t key = 0;
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), key);
    // The whole token must be decimal digits. A trailing character or an overflowing number finds
    // nothing.
    auto it = ec == std::errc() && ptr == token.data() + token.size() ? pending_.find(key) : pending_.end();
    if (it == pending_.end()) return Error{"no such answer is waiting"};
    Pending& p = it->second;
    const std::size_t end = slice_end(p.text, p.at);
    const bool last = end == p.text.size();
    std::string out = (last ? "=" : "+") + p.text.substr(p.at, end - p.at);
    p.at = end;
    if (last) pending_.erase(it);
    return out;
}

}  // namespace orvik
