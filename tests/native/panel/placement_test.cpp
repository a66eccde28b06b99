#include "panel/placement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/fake_shell.hpp"

namespace orvik {
namespace {

using platform::Rect;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct PlacementCase {
    const char* name;
    Rect anchor;
    shell::Monitor display;
    shell::PhysicalSize panel;
    double x, y;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// Display 1920 x 1080 at the origin unless a case says otherwise; panel 550 x 200.
const shell::Monitor kDisplay{0, 0, 1920, 1080, 1.0};
const shell::PhysicalSize kPanel{550, 200};

class PlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, PlacesThePanel) {
    const PlacementCase& c = GetParam();
    platform::Point p = place_panel(c.anchor, c.display, c.panel);
    EXPECT_DOUBLE_EQ(p.x, c.x);
    EXPECT_DOUBLE_EQ(p.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTable,
    ::testing::Values(
        // Bottom edge 5 above the anchor's top, left edges aligned; the anchor's width is not used.
        PlacementCase{"above", {300, 600, 120, 18}, kDisplay, kPanel, 300, 395},
        // Exactly H + 5 below the top still fits above.
        PlacementCase{"above_at_limit", {300, 205, 10, 10}, kDisplay, kPanel, 300, 0},
        PlacementCase{"below_near_top", {300, 204, 10, 18}, kDisplay, kPanel, 300, 227},
        PlacementCase{"right_edge_clamp", {1800, 600, 10, 10}, kDisplay, kPanel, 1370, 395},
        PlacementCase{"left_of_display", {-400, 600, 10, 10}, {1920, 0, 1920, 1080, 1.0}, kPanel, 1920, 395},
        PlacementCase{"bottom_clamp_when_below", {300, 100, 10, 900}, kDisplay, kPanel, 300, 880},
        // Wider than the display: left edge goes left of L. Taller: the bottom limit wins over the top.
        PlacementCase{"wider_than_display", {100, 600, 10, 10}, {0, 0, 400, 1080, 1.0}, kPanel, -150, 395},
        PlacementCase{"taller_than_display", {100, 600, 10, 10}, {0, 0, 1920, 150, 1.0}, kPanel, 100, -50},
        PlacementCase{"nan_x_uses_display_left", {kNaN, 600, 10, 10}, {100, 0, 1820, 1080, 1.0}, kPanel, 100, 395},
        // Scale 2: physical geometry halves; 1100 x 400 physical is the same 550 x 200 panel.
        PlacementCase{"scale_two", {300, 600, 10, 10}, {0, 0, 3840, 2160, 2.0}, {1100, 400}, 300, 395},
        PlacementCase{"scale_two_right_clamp", {3700, 600, 10, 10}, {3840, 0, 3840, 2160, 2.0}, {1100, 400}, 3290, 395},
        PlacementCase{"point_anchor", {500, 500, 0, 0}, kDisplay, kPanel, 500, 295}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

class PlacePanelWindow : public ::testing::Test {
protected:
    testing::FakeApp app;
    testing::FakeWindow& main = app.add_window("main");
};

// The edge facing the anchor stays when the height changes: the bottom edge above
// the anchor; below it the top edge, which the window keeps by itself.
TEST_F(PlacePanelWindow, SetsThePositionAndHoldsTheEdgeFacingTheAnchor) {
    EXPECT_TRUE(place_panel_window(main, {300, 600, 10, 10}));
    EXPECT_EQ(main.position, std::make_pair(300.0, 395.0));
    EXPECT_EQ(main.kept_bottom, 595.0);
    EXPECT_TRUE(place_panel_window(main, {300, 100, 10, 18}));
    EXPECT_EQ(main.position, std::make_pair(300.0, 123.0));
    EXPECT_EQ(main.kept_bottom, std::nullopt);
    main.monitor = shell::Monitor{0, 0, 3840, 2160, 2.0};
    EXPECT_TRUE(place_panel_window(main, {300, 600, 10, 10}));
    EXPECT_EQ(main.kept_bottom, 595.0);
}

// Two displays side by side: the panel goes to the one that holds the anchor,
// whichever it was shown on before.
TEST_F(PlacePanelWindow, GoesToTheDisplayOfTheAnchor) {
    main.other_monitors = {shell::Monitor{1920, 0, 1920, 1080, 1.0}};
    EXPECT_TRUE(place_panel_window(main, {2536, 600, 40, 16}));
    EXPECT_EQ(main.position, std::make_pair(2536.0, 600.0 - 200 - 5));
    EXPECT_TRUE(place_panel_window(main, {300, 600, 10, 10}));
    EXPECT_EQ(main.position, std::make_pair(300.0, 395.0));
}

TEST_F(PlacePanelWindow, QueryFailuresLeaveCentringToTheCallerSilently) {
    struct Setup {
        const char* what;
        std::function<void(testing::FakeWindow&)> apply;
    };
    for (const Setup& s : std::vector<Setup>{
             {"display query fails", [](auto& w) { w.failures.set("monitor_at", "no display"); }},
             {"on no display", [](auto& w) { w.monitor.reset(); }},
             {"size query fails", [](auto& w) { w.failures.set("outer_size", "no size"); }},
         }) {
        testing::FakeApp a;
        testing::FakeWindow& w = a.add_window("main");
        s.apply(w);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(place_panel_window(w, {300, 600, 10, 10})) << s.what;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << s.what;
        EXPECT_FALSE(w.position) << s.what;
    }
}

TEST_F(PlacePanelWindow, RefusedMoveIsReported) {
    main.failures.set("set_position", "window is gone");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(place_panel_window(main, {300, 600, 10, 10}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to set window position: window is gone\n");
}

}  // namespace
}  // namespace orvik
