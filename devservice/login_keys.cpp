/*
 * Keeps one-time login keys in a mutex-guarded ordered map, each with its creation time and, once
 * approved, the cookies to hand out. Every public method takes the lock and first drops entries
 * older than kLifetime, so expiry happens lazily on use. opened and approve insert new keys only
 * after make_room has evicted the oldest entries to stay under capacity. A key moves from opened
 * to approved, and exchange erases it when it hands out the cookies.
 */
#include "login_keys.hpp"

namespace orvik::devservice {

bool valid_login_key(std::string_view key) {
    // Only ASCII ranges are tested, so the result does not depend on locale.
    if (key.empty() || key.size() > 100) return false;
    for (char c : key)
        if (!(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

void LoginKeys::forget_expired(Clock::time_point now) {
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (now - it->second.created > kLifetime) it = keys_.erase(it);
        else ++it;
    }
}

void LoginKeys::make_room() {
    // Scans linearly for the smallest creation time and repeats until one slot is free. The empty
    // check stops the loop when capacity is 0.
    while (keys_.size() >= capacity_ && !keys_.empty()) {
        auto oldest = keys_.begin();
        for (auto it = keys_.begin(); it != keys_.end(); ++it)
            if (it->second.created < oldest->second.created) oldest = it;
        keys_.erase(oldest);
    }
}

std::size_t LoginKeys::size() {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

void LoginKeys::opened(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_expired(now);
    // Reopening a known key keeps its original time, so a repeated visit does not extend its life.
    if (keys_.find(key) != keys_.end()) return;
    make_room();
    keys_.try_emplace(key, Entry{now, std::nullopt});
}

LoginKeys::Approval LoginKeys::approve(const std::string& key, Cookies cookies, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_expired(now);
    // A key that was never opened is accepted here and created with the current time.
    if (keys_.find(key) == keys_.end()) make_room();
    auto [it, inserted] = keys_.try_emplace(key, Entry{now, std::nullopt});
    // A second approval leaves the first cookies in place.
    if (it->second.cookies) return Approval::AlreadyApproved;
    it->second.cookies = std::move(cookies);
    return Approval::Approved;
}

bool LoginKeys::is_approved(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_expired(now);
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.cookies.has_value();
}

LoginKeys::ExchangeResult LoginKeys::exchange(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_expired(now);
    auto it = keys_.find(key);
    if (it == keys_.end()) return {Exchange::Unknown, std::nullopt};
    if (!it->second.cookies) return {Exchange::Pending, std::nullopt};
    ExchangeResult r{Exchange::Collected, std::move(it->second.cookies)};
    keys_.erase(it);
    return r;
}

}  // namespace orvik::devservice
