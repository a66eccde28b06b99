/*
 * Checks the JSON that describe_desktop_setup builds for the welcome's shortcut section: whether
 * Ctrl+J summons the app, whether the app may add or remove a GNOME shortcut, and what to tell the
 * user. No desktop (std::nullopt) stands for X11, which is ready with nothing to say. On KDE and
 * Sway, a refusal fact makes the key not ready, and its text is shown as is. On GNOME, the answer
 * depends on whether the app's shortcut exists and whether GNOME's shortcut settings are
 * reachable.
 */
#include "main/wayland_setup.hpp"

#include <gtest/gtest.h>

namespace orvik {
namespace {

TEST(DesktopSetup, SaysWhetherCtrlJWorksAndWhatTheUserCanDoAboutItOnEachDesktop) {
    // The refusal text is passed through unchanged, so the expected "summon" value is the same
    // string.
    const std::string refused = "Ctrl+J is already the shortcut for \u201cWalk\u201d of KWin. To summon Orvik AI, add one";
    struct Case {
        const char* what;
        std::optional<WaylandDesktop> desktop;
        DesktopSetupFacts key;
        bool ready, can_add, can_remove;
        // Each row gives a label, the desktop (none for X11), the facts, the three expected flags
        // and the expected "summon" text.
        std::string summon;  // empty: none said
    } cases[] = {
        {"x11", std::nullopt, {}, true, false, false, ""},
        {"kde, taken", WaylandDesktop::Kde, {}, true, false, false,
         "Ctrl+J is set up through KDE's global shortcuts (System Settings → Shortcuts)"},
        {"kde, held by another action", WaylandDesktop::Kde, {.refusal = refused}, false, false, false, refused},
        {"sway, the user's binding", WaylandDesktop::Sway, {.refusal = refused}, false, false, false, refused},
        {"gnome, ours present", WaylandDesktop::Gnome, {.gnome_shortcut_present = true, .gnome_shortcut_settings = true},
         true, false, true, kGnomeShortcutSet},
        {"gnome, settings but not ours", WaylandDesktop::Gnome, {.gnome_shortcut_settings = true}, false, true, false,
         "GNOME lets no app take Ctrl+J itself: Orvik AI can add it to GNOME's keyboard shortcuts, where it runs "
         "`orvik-ai --trigger`"},
        {"gnome without its settings", WaylandDesktop::Gnome, {}, false, false, false,
         "GNOME lets no app take Ctrl+J itself: add a custom shortcut in Settings → Keyboard that runs "
         "`orvik-ai --trigger`"},
        {"another desktop", WaylandDesktop::Other, {}, false, false, false,
         "To summon Orvik AI, bind a key to `orvik-ai --trigger` in your desktop's keyboard settings"},
    };
    for (const Case& c : cases) {
        // Each row builds the JSON anew from the desktop and facts alone.
        const Json got = describe_desktop_setup(c.desktop, c.key);
        EXPECT_EQ(got["summonReady"], c.ready) << c.what;
        EXPECT_EQ(got["canAddShortcut"], c.can_add) << c.what;
        EXPECT_EQ(got["canRemoveShortcut"], c.can_remove) << c.what;
        // A JSON without "summon" is compared as an empty string, matching the rows where nothing
        // is said.
        EXPECT_EQ(got.contains("summon") ? got["summon"].get<std::string>() : "", c.summon) << c.what;
    }
    // The window_screenshots fact comes through as "windowScreenshots"; without a desktop the key
    // reads true.
    EXPECT_EQ(describe_desktop_setup(WaylandDesktop::Kde, {.window_screenshots = false})["windowScreenshots"], false);
    EXPECT_EQ(describe_desktop_setup(std::nullopt, {})["windowScreenshots"], true);
}

}  // namespace
}  // namespace orvik
