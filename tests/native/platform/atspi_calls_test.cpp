/*
 * atspi_call runs a call on behalf of an AppLink. It returns the given fallback without running
 * the call while the link's quiet_until lies in the future. The link is marked silent only when a
 * call ran past kSilentThreshold and gave no answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/linux/atspi_calls.hpp"

namespace orvik::platform::linux_atspi {
namespace {

// A call that takes `delay` and then gives `result`.
std::optional<int> call_taking(AppLink& app, std::chrono::milliseconds delay, std::optional<int> result) {
    // The fallback is an empty optional. The sleep is real, so the slow cases take real time.
    return atspi_call(app, std::optional<int>(), [&] {
        std::this_thread::sleep_for(delay);
        return result;
    });
}

TEST(AtspiCall, OnlyACallThatRanIntoTheTimeoutWithoutAnAnswerSilencesTheApplication) {
    struct Case {
        const char* what;
        std::chrono::milliseconds delay;
        std::optional<int> result;
        bool silent_after;
    };
    const Case cases[] = {
        {"a quick answer", std::chrono::milliseconds(0), 7, false},
        {"a quick refusal", std::chrono::milliseconds(0), std::nullopt, false},
        {"a slow answer (a busy browser)", kSilentThreshold + std::chrono::milliseconds(20), 7, false},
        {"no answer within the timeout", kSilentThreshold + std::chrono::milliseconds(20), std::nullopt, true},
    };
    // Each case gets a fresh AppLink, so silence from one case does not carry into the next.
    for (const Case& c : cases) {
        AppLink app;
        EXPECT_EQ(call_taking(app, c.delay, c.result), c.result) << c.what;
        EXPECT_EQ(app.silent(), c.silent_after) << c.what;
    }
}

TEST(AtspiCall, ASilentApplicationIsNotAskedUntilTheQuietSpellEnds) {
    AppLink app;
    // While quiet_until is still in the future the lambda never runs, which the unchanged count
    // checks, and the fallback -1 comes back.
    app.quiet_until = std::chrono::steady_clock::now() + kSilentFor;
    int asked = 0;
    auto ask = [&] { return atspi_call(app, -1, [&] { return ++asked; }); };
    EXPECT_EQ(ask(), -1);
    EXPECT_EQ(asked, 0);
    // Setting quiet_until 1 ms in the past ends the quiet spell, so the call runs again.
    app.quiet_until = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
    EXPECT_EQ(ask(), 1);
}

}  // namespace
}  // namespace orvik::platform::linux_atspi
