/*
 * Checks the text that wayland_limits builds for features a Wayland desktop lacks. The missing
 * features are joined with commas and a final "and", followed by the session name in parentheses.
 * Then comes one "Instead" clause per feature, joined by semicolons, and a closing piece of advice
 * that depends on the desktop and on whether a Sway session is present. Also checks that
 * describe_desktop_setup carries that same text under "limits" and leaves the key out when there
 * is none.
 */
#include <gtest/gtest.h>

#include "main/wayland_setup.hpp"

namespace orvik {
namespace {

TEST(WaylandLimits, SaysWhatIsMissingWhatHappensInsteadAndWhatTheUserCanDo) {
    // The two features a Sway session lacks when the program was not started inside it; reused as
    // that row's missing list.
    const std::vector<std::string> no_place{"window screenshots", "placing the panel at the selection"};
    struct Case {
        WaylandDesktop desktop;
        bool sway_session;
        std::vector<std::string> missing;
        const char* want;
    } cases[] = {
        {WaylandDesktop::Sway, false, {}, ""},
        {WaylandDesktop::Other, true, no_place,
         "window screenshots and placing the panel at the selection (on sway). Instead, prompts go without a picture "
         "of the window; the panel opens in the middle of the screen. Start Orvik AI inside your Sway session, where "
         "SWAYSOCK is set, for both."},
        {WaylandDesktop::Other, false,
         {"inserting answers into the app", "window screenshots", "placing the panel at the selection"},
         "inserting answers into the app, window screenshots and placing the panel at the selection (on sway). "
         "Instead, an answer in Insert mode is left on the clipboard for you to paste; prompts go without a picture "
         "of the window; the panel opens in the middle of the screen. X11, Sway and KDE Plasma have all of them."},
        {WaylandDesktop::Kde, false, {"window screenshots"},
         "window screenshots (on sway). Instead, prompts go without a picture of the window. Not built for KDE "
         "Plasma yet; X11 and Sway have it."},
    };
    // The second argument is the session name that the text shows in parentheses, here "sway" for
    // every row.
    for (const Case& c : cases) EXPECT_EQ(wayland_limits(c.desktop, "sway", c.sway_session, c.missing), c.want);
    // GNOME keeps its own reason, which no user setting changes.
    EXPECT_NE(wayland_limits(WaylandDesktop::Gnome, "GNOME", false, {"window screenshots"}).find("not possible on GNOME"),
              std::string::npos);
    // The welcome shows the same text as standard error.
    EXPECT_EQ(describe_desktop_setup(WaylandDesktop::Other, {.limits = "the text"})["limits"], "the text");
    // An empty limits fact leaves the key out of the JSON altogether rather than storing an empty
    // string.
    EXPECT_FALSE(describe_desktop_setup(WaylandDesktop::Sway, {}).contains("limits"));
}

}  // namespace
}  // namespace orvik
