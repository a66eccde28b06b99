// Activation by name through the window manager (_NET_ACTIVE_WINDOW).
#include <gtest/gtest.h>

#include "platform/linux/ewmh_activation.hpp"
#include "platform/linux/x11_frontmost.hpp"
#include "platform/linux/x11_window_list.hpp"
#include "support/desktop_helpers.hpp"
#include "support/target_app.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using testing::TargetApp;
using testing::wait_until;

// Holds only the X11 connection. frontmost_is builds a new X11Workspace on each call, so every
// poll reads the current state.
struct Activation : ::testing::Test {
    void SetUp() override {
        auto c = X11Connection::open();
        ASSERT_TRUE(c);
        conn = *c;
    }
    bool frontmost_is(const TargetApp& app) {
        auto f = X11Workspace(conn).frontmost_application();
        return f && f->pid == app.pid();
    }
    std::shared_ptr<X11Connection> conn;
};

// The app started last is expected in front first, so activating the other one by name shows a
// real change.
TEST_F(Activation, BringsTheNamedApplicationToTheFront) {
    auto first = TargetApp::start({"OrvikFirst", 40, 40});
    auto second = TargetApp::start({"OrvikSecond", 200, 200});
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(wait_until([&] { return frontmost_is(*second); }));

    // The second argument is the reason reported when there is no connection (see the last test).
    // It is empty here because conn is open.
    EwmhActivator activator(conn, "");
    ASSERT_TRUE(activator.activate("OrvikFirst").ok());
    EXPECT_TRUE(wait_until([&] { return frontmost_is(*first); }));
}

TEST_F(Activation, RestoresAMinimisedWindow) {
    auto app = TargetApp::start({"OrvikMinimised", 40, 40});
    auto other = TargetApp::start({"OrvikOther", 200, 200});
    ASSERT_TRUE(app && other);
    app->command("iconify");
    // The other window is in front from its start: wait for the minimising itself, or the
    // window manager may take the activation first and minimise after it.
    ASSERT_TRUE(wait_until([&] {
        for (const auto& e : X11WindowList(conn).on_screen_windows())
            if (std::get_if<std::int64_t>(&e.number) && std::get<std::int64_t>(e.number) == std::int64_t(app->xid()))
                return false;
        return frontmost_is(*other);
    }));

    ASSERT_TRUE(EwmhActivator(conn, "").activate("OrvikMinimised").ok());
    EXPECT_TRUE(wait_until([&] { return frontmost_is(*app); }));
}

TEST_F(Activation, FailsWithTheActivationTextWhenNoWindowHasThatName) {
    auto app = TargetApp::start();
    ASSERT_TRUE(app);
    ASSERT_TRUE(wait_until([&] { return frontmost_is(*app); }));
    EwmhActivator activator(conn, "");
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"NoSuchApp", "Failed to activate app NoSuchApp: no window of that name"},
        // Names are compared, never interpreted: quotes and near-misses match nothing.
        {"Orvik\"Target", "Failed to activate app Orvik\"Target: no window of that name"},
        {"orviktarget", "Failed to activate app orviktarget: no window of that name"},
        {"", "Failed to activate app : no window of that name"},
    };
    for (const auto& c : cases) {
        Status st = activator.activate(c.name);
        EXPECT_FALSE(st.ok()) << c.name;
        EXPECT_EQ(st.error(), c.text);
    }
    EXPECT_TRUE(frontmost_is(*app));
}

// With a null connection, activation fails with the usual prefix followed by the reason text given
// at construction.
TEST_F(Activation, WithoutADisplayNamesTheReason) {
    EwmhActivator activator(nullptr, "Cannot open the X display :99");
    EXPECT_EQ(activator.activate("OrvikTarget").error(), "Failed to activate app OrvikTarget: Cannot open the X display :99");
}

}  // namespace
}  // namespace orvik::platform::linux_x11
