// The summon shortcut as a key grab, delivered through the GLib main loop.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/x11_global_shortcut.hpp"
#include "support/desktop_helpers.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using shell::KeyState;
using testing::pump_for;
using testing::wait_until;

// Grabs the summon shortcut and records the state of each delivered event in seen.
struct GlobalShortcut : ::testing::Test {
    void SetUp() override {
        auto g = X11GlobalShortcut::grab(shell::kSummonShortcut,
                                         [this](const shell::ShortcutEvent& e) { seen.push_back(e.state); });
        ASSERT_TRUE(g.ok()) << g.error();
        grab = std::move(*g);
    }
    void tap(const char* key) {
        testing::press_key(key);
        testing::release_key(key);
    }
    std::unique_ptr<X11GlobalShortcut> grab;
    std::vector<KeyState> seen;
};

// The extra j presses stand in for auto-repeat. After the release arrives, 100 ms more pumping
// gives any duplicate time to appear before the exact check.
TEST_F(GlobalShortcut, DeliversPressAndReleaseOnceEachEvenWhileTheKeyRepeats) {
    testing::press_key("Control_L");
    testing::press_key("j");
    testing::press_key("j");  // what auto-repeat sends while J is held
    testing::press_key("j");
    ASSERT_TRUE(wait_until([&] { return !seen.empty(); }));
    testing::release_key("j");
    testing::release_key("Control_L");
    ASSERT_TRUE(wait_until([&] { return seen.size() >= 2; }));
    pump_for(std::chrono::milliseconds(100));
    EXPECT_EQ(seen, (std::vector<KeyState>{KeyState::Pressed, KeyState::Released}));
}

// The grab must fire with Num Lock and Caps Lock on. Both are toggled back at the end.
TEST_F(GlobalShortcut, WorksWithNumLockAndCapsLockOn) {
    tap("Num_Lock");
    tap("Caps_Lock");
    testing::press_key("Control_L");
    tap("j");
    testing::release_key("Control_L");
    tap("Num_Lock");
    tap("Caps_Lock");
    EXPECT_TRUE(wait_until([&] { return seen.size() == 2; }));
}

// A plain j, Control+K and Alt+J must all deliver nothing within 300 ms of pumping.
TEST_F(GlobalShortcut, IgnoresOtherCombinations) {
    tap("j");
    testing::press_key("Control_L");
    tap("k");
    testing::release_key("Control_L");
    testing::press_key("Alt_L");
    tap("j");
    testing::release_key("Alt_L");
    pump_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(seen.empty());
}

// A second grab of the same combination must fail with this text, and the first grab must still
// deliver press and release.
TEST_F(GlobalShortcut, ASecondClientCannotTakeTheSameCombination) {
    auto second = X11GlobalShortcut::grab(shell::kSummonShortcut, [](const shell::ShortcutEvent&) {});
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "Control+J is already taken by another application");
    // The failed attempt left the first grab working.
    testing::press_key("Control_L");
    tap("j");
    testing::release_key("Control_L");
    EXPECT_TRUE(wait_until([&] { return seen.size() == 2; }));
}

}  // namespace
}  // namespace orvik::platform::linux_x11
