/*
 * Tests focused_window and visible_windows on a fixed get_tree answer and on edited copies of it.
 * The cases pin down which container counts as focused, including the fallback that follows each
 * node's focus list. They also fix which rectangle is the window's surface and how a window gets
 * its name.
 */
#include "platform/sway/sway_tree.hpp"

#include <gtest/gtest.h>

namespace orvik::platform::sway {
namespace {

// The shape of a get_tree answer: an output, a workspace, a tiled Wayland
// window with a border, a floating XWayland window, and a window on a hidden
// workspace.
const char* kTree = R"({
  "id": 1, "type": "root", "focused": false, "nodes": [
    {"id": 3, "type": "output", "name": "HEADLESS-1", "nodes": [
      {"id": 4, "type": "workspace", "name": "1", "visible": true, "nodes": [
        {"id": 7, "type": "con", "pid": 410, "app_id": "org.example.Target", "name": "Notes",
         "focused": true, "visible": true,
         "rect": {"x": 0, "y": 0, "width": 960, "height": 1080},
         "window_rect": {"x": 2, "y": 24, "width": 956, "height": 1054}}
      ], "floating_nodes": [
        {"id": 9, "type": "floating_con", "pid": 520, "app_id": null, "name": "xterm",
         "window_properties": {"class": "XTerm", "instance": "xterm"},
         "focused": false, "visible": true,
         "rect": {"x": 100, "y": 200, "width": 300, "height": 200},
         "window_rect": {"x": 0, "y": 0, "width": 300, "height": 200}}
      ]},
      {"id": 5, "type": "workspace", "name": "2", "nodes": [
        {"id": 8, "type": "con", "pid": 600, "app_id": "hidden", "focused": false, "visible": false,
         "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}
      ]}
    ]}
  ]})";

TEST(SwayTree, FocusedWindowGivesPidNameAndSurfaceOnTheLayout) {
    auto w = focused_window(Json::parse(kTree));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->con_id, 7);
    EXPECT_EQ(w->pid, 410);
    // A Wayland window is named by its app_id.
    EXPECT_EQ(w->app_name, "org.example.Target");
    EXPECT_EQ(w->title, "Notes");
    // Inside the border and below the title bar.
    EXPECT_EQ(w->surface, (Rect{2, 24, 956, 1054}));
}

TEST(SwayTree, VisibleWindowsPutTheFocusedFirstAndNameXWaylandByClass) {
    Json tree = Json::parse(kTree);
    // The floating window has the focus now.
    tree["nodes"][0]["nodes"][0]["nodes"][0]["focused"] = false;
    tree["nodes"][0]["nodes"][0]["floating_nodes"][0]["focused"] = true;
    // The focused window comes first. The window on workspace 2 has visible false and is left out,
    // so two remain.
    auto windows = visible_windows(tree);
    ASSERT_EQ(windows.size(), 2u);
    // With a null app_id, the XWayland window is named by window_properties.class.
    EXPECT_EQ(windows[0].app_name, "XTerm");
    EXPECT_EQ(windows[0].surface, (Rect{100, 200, 300, 200}));
    EXPECT_EQ(windows[1].con_id, 7);
    EXPECT_EQ(focused_window(tree)->pid, 520);
}

TEST(SwayTree, NoFocusedViewWhenTheFocusIsOnAnEmptyWorkspace) {
    Json tree = Json::parse(kTree);
    tree["nodes"][0]["nodes"][0]["nodes"][0]["focused"] = false;
    // Focus sits on the workspace itself, so there is no focused window. A tree that is not an
    // object gives none either.
    tree["nodes"][0]["nodes"][0]["focused"] = true;
    EXPECT_FALSE(focused_window(tree));
    EXPECT_FALSE(focused_window(Json::parse("[]")));
}

TEST(SwayTree, WhileALayerSurfaceHoldsTheKeyboardTheFocusOrderNamesTheWindowInFront) {
    Json tree = Json::parse(kTree);
    tree["nodes"][0]["nodes"][0]["nodes"][0]["focused"] = false;
    // With no node marked focused, the focus lists are followed from the root: output 3, then
    // workspace 4, then its first entry, 9.
    tree["focus"] = {3};
    tree["nodes"][0]["focus"] = {4, 5};
    tree["nodes"][0]["nodes"][0]["focus"] = {9, 7};
    auto w = focused_window(tree);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->con_id, 9);
    EXPECT_EQ(w->app_name, "XTerm");
    // An empty workspace first in the order: no window is in front.
    tree["nodes"][0]["focus"] = {5, 4};
    tree["nodes"][0]["nodes"][1]["nodes"] = Json::array();
    EXPECT_FALSE(focused_window(tree));
}

}  // namespace
}  // namespace orvik::platform::sway
