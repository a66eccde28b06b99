// The window list and the frontmost application, read from a real window
// manager's EWMH properties.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/x11_frontmost.hpp"
#include "platform/linux/x11_window_list.hpp"
#include "support/desktop_helpers.hpp"
#include "support/target_app.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using testing::TargetApp;
using testing::wait_until;

std::shared_ptr<X11Connection> connect() {
    auto c = X11Connection::open();
    return c ? *c : nullptr;
}

std::optional<WindowEntry> entry_for(X11WindowList& list, unsigned long xid) {
    for (auto& e : list.on_screen_windows())
        if (std::get_if<std::int64_t>(&e.number) && std::get<std::int64_t>(e.number) == std::int64_t(xid)) return e;
    return std::nullopt;
}

bool frontmost_is(X11Workspace& ws, const TargetApp& app) {
    auto f = ws.frontmost_application();
    return f && f->pid == app.pid();
}

TEST(X11WindowList, ListsTheAppWithItsPidClassAndClientArea) {
    auto app = TargetApp::start();
    ASSERT_TRUE(app);
    auto conn = connect();
    ASSERT_TRUE(conn);
    X11WindowList list(conn);

    auto geometry = testing::parse_rect(app->command("geometry"));
    ASSERT_TRUE(geometry);
    std::optional<WindowEntry> e;
    // The window manager places the window after it is mapped.
    ASSERT_TRUE(wait_until([&] {
        e = entry_for(list, app->xid());
        geometry = testing::parse_rect(app->command("geometry"));
        return e && std::get_if<Rect>(&e->bounds) && std::get<Rect>(e->bounds) == *geometry;
    })) << "bounds never matched the app's own client area";
    EXPECT_EQ(std::get<std::int64_t>(e->owner_pid), app->pid());
    EXPECT_EQ(std::get<std::string>(e->owner_name), "OrvikTarget");
    EXPECT_EQ(std::get<Rect>(e->bounds).width, 480);
    EXPECT_EQ(std::get<Rect>(e->bounds).height, 360);
}

TEST(X11WindowList, ListsFrontToBackAndFollowsTheActiveWindow) {
    auto back = TargetApp::start({"OrvikBack", 50, 50});
    ASSERT_TRUE(back);
    auto front = TargetApp::start({"OrvikFront", 300, 200});
    ASSERT_TRUE(front);
    auto conn = connect();
    X11WindowList list(conn);
    X11Workspace ws(conn);

    auto order = [&] {
        std::vector<std::int64_t> ids;
        for (auto& e : list.on_screen_windows()) ids.push_back(std::get<std::int64_t>(e.number));
        return ids;
    };
    auto index_of = [&](const std::vector<std::int64_t>& ids, unsigned long xid) {
        return std::find(ids.begin(), ids.end(), std::int64_t(xid)) - ids.begin();
    };

    ASSERT_TRUE(wait_until([&] { return frontmost_is(ws, *front); }));
    auto ids = order();
    EXPECT_LT(index_of(ids, front->xid()), index_of(ids, back->xid()));
    EXPECT_EQ(ws.frontmost_application()->name, "OrvikFront");

    back->command("present");
    ASSERT_TRUE(wait_until([&] { return frontmost_is(ws, *back); }));
    ids = order();
    EXPECT_LT(index_of(ids, back->xid()), index_of(ids, front->xid()));
    EXPECT_EQ(ws.frontmost_application()->name, "OrvikBack");
}

TEST(X11WindowList, LeavesMinimisedWindowsOut) {
    auto app = TargetApp::start();
    ASSERT_TRUE(app);
    auto conn = connect();
    X11WindowList list(conn);
    ASSERT_TRUE(entry_for(list, app->xid()));
    app->command("iconify");
    EXPECT_TRUE(wait_until([&] { return !entry_for(list, app->xid()); }));
}

TEST(X11WindowList, BoundsAreInLogicalPointsUnderGdkScale) {
    ASSERT_EQ(setenv("GDK_SCALE", "2", 1), 0);  // read by the connection and by the app
    auto app = TargetApp::start();
    ASSERT_TRUE(app);
    auto conn = connect();
    ASSERT_EQ(conn->scale(), 2);
    X11WindowList list(conn);
    // GDK rounds a logical origin down; the list keeps the half point of an
    // odd physical position.
    auto close_to = [](const Rect& a, const Rect& b) {
        return std::abs(a.x - b.x) < 1 && std::abs(a.y - b.y) < 1 && a.width == b.width && a.height == b.height;
    };
    std::optional<WindowEntry> e;
    std::optional<Rect> geometry;
    EXPECT_TRUE(wait_until([&] {
        e = entry_for(list, app->xid());
        geometry = testing::parse_rect(app->command("geometry"));  // GDK answers logical pixels
        return e && geometry && close_to(std::get<Rect>(e->bounds), *geometry);
    }));
    ASSERT_TRUE(e);
    EXPECT_EQ(std::get<Rect>(e->bounds).width, 480);
    unsetenv("GDK_SCALE");
}

TEST(X11WindowList, NoDisplayMeansNoWindowsAndNoFrontmost) {
    X11WindowList list(nullptr);
    X11Workspace ws(nullptr);
    EXPECT_TRUE(list.on_screen_windows().empty());
    EXPECT_FALSE(ws.frontmost_application());
}

}  // namespace
}  // namespace orvik::platform::linux_x11
