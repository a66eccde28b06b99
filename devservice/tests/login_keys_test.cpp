// The map of pending login keys stays bounded however many keys are opened.
#include <gtest/gtest.h>

#include "login_keys.hpp"

using orvik::devservice::Cookies;
using orvik::devservice::LoginKeys;

TEST(LoginKeys, ANewKeyBeyondTheCapacityPushesOutTheOldest) {
    LoginKeys keys(3);
    auto t0 = LoginKeys::Clock::now();
    keys.opened("k1", t0);
    keys.approve("k2", Cookies{"a", "b"}, t0 + std::chrono::seconds(1));
    keys.opened("k3", t0 + std::chrono::seconds(2));
    keys.opened("k3", t0 + std::chrono::seconds(3));  // known already: takes no room
    EXPECT_EQ(keys.size(), 3u);
    keys.opened("k4", t0 + std::chrono::seconds(4));
    EXPECT_EQ(keys.size(), 3u);
    auto now = t0 + std::chrono::seconds(5);
    EXPECT_EQ(keys.exchange("k1", now).state, LoginKeys::Exchange::Unknown);
    EXPECT_EQ(keys.exchange("k2", now).state, LoginKeys::Exchange::Collected);
    EXPECT_EQ(keys.exchange("k4", now).state, LoginKeys::Exchange::Pending);
}
