// One-time login keys: opened in the browser, approved there, then collected
// once by the app's poll.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "session_store.hpp"

namespace orvik::devservice {

// The app sends a v4 UUID; anything of 1 to 100 letters, digits and hyphens is taken.
bool valid_login_key(std::string_view key);

class LoginKeys {
public:
    using Clock = std::chrono::steady_clock;
    // Keys not collected within this time are forgotten.
    static constexpr std::chrono::minutes kLifetime{15};
    // Keys kept at most; a new key beyond that pushes out the oldest.
    static constexpr std::size_t kCapacity = 10000;

    explicit LoginKeys(std::size_t capacity = kCapacity) : capacity_(capacity) {}

    enum class Approval { Approved, AlreadyApproved };
    enum class Exchange { Unknown, Pending, Collected };
    struct ExchangeResult {
        Exchange state;
        std::optional<Cookies> cookies;  // set when Collected
    };

    void opened(const std::string& key, Clock::time_point now = Clock::now());
    Approval approve(const std::string& key, Cookies cookies, Clock::time_point now = Clock::now());
    bool is_approved(const std::string& key, Clock::time_point now = Clock::now());
    std::size_t size();
    // Hands out the cookies of an approved key once; the key is gone afterwards.
    ExchangeResult exchange(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Entry {
        Clock::time_point created;
        std::optional<Cookies> cookies;
    };
    void forget_expired(Clock::time_point now);
    void make_room();

    std::size_t capacity_;
    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> keys_;
};

}  // namespace orvik::devservice
