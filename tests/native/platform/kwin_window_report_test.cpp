/*
 * Checks how parse_window_report turns one JSON window report into a pid, a resource class, frame
 * and surface rectangles and a layer flag, and which reports give no window at all.
 */
#include <gtest/gtest.h>

#include "platform/kde/kwin_windows.hpp"

namespace orvik::platform::kde {
namespace {

TEST(KWinWindowReport, TheSurfaceIsTheBufferWhereKWinGivesIt) {
    auto w = parse_window_report(Json::parse(R"({"pid": 42, "resourceClass": "kwrite", "caption": "Untitled",
        "id": "{0b8a}", "frame": [100, 50, 800, 630], "buffer": [100, 80, 800, 600], "clientSize": [800, 600],
        "normal": true})"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->pid, 42);
    EXPECT_EQ(w->resource_class, "kwrite");
    EXPECT_EQ(w->frame, (Rect{100, 50, 800, 630}));
    EXPECT_EQ(w->surface, (Rect{100, 80, 800, 600}));
    // A report with "normal": true is not a layer.
    EXPECT_FALSE(w->layer);
}

TEST(KWinWindowReport, WithoutTheBufferTheTitleBarIsWhatTheFrameHasAboveTheClient) {
    // 2-point side and bottom borders, a 26-point title bar.
    auto w = parse_window_report(Json::parse(
        R"({"pid": 7, "frame": [10, 20, 804, 630], "clientSize": [800, 602], "normal": false})"));
    ASSERT_TRUE(w);
    // The side border is (804 - 800) / 2 = 2, so x = 10 + 2 = 12. The bottom border is taken to
    // equal the side border, which leaves 630 - 602 - 2 = 26 for the title bar, so y = 20 + 26 =
    // 46.
    EXPECT_EQ(w->surface, (Rect{12, 46, 800, 602}));
    // "normal": false marks the window as a layer.
    EXPECT_TRUE(w->layer);
}

TEST(KWinWindowReport, NoActiveWindowOrAMalformedReportIsNone) {
    // The cases are an empty object, a pid given as a string, a frame with three numbers, a
    // missing frame, an array and null.
    for (const char* text : {"{}", R"({"pid": "1", "frame": [0, 0, 1, 1]})", R"({"pid": 1, "frame": [0, 0, 1]})",
                             R"({"pid": 1})", "[]", "null"})
        EXPECT_FALSE(parse_window_report(Json::parse(text))) << text;
}

}  // namespace
}  // namespace orvik::platform::kde
