/*
 * Builds the user-facing texts about a Wayland desktop. wayland_limits turns the backend's list of
 * missing facilities into one message with consequences and advice. describe_desktop_setup turns
 * the desktop and DesktopSetupFacts into the JSON object the pages read; an absent desktop means
 * X11.
 */
#include "main/wayland_setup.hpp"

namespace orvik {

namespace {

// What the user meets instead of each missing facility.
std::string instead_of(const std::string& facility) {
    // The names must match the backend's strings exactly. Any other facility yields an empty text
    // and is left out of the "Instead" part.
    if (facility == "placing the panel at the selection") return "the panel opens in the middle of the screen";
    if (facility == "window screenshots") return "prompts go without a picture of the window";
    if (facility == "inserting answers into the app")
        return "an answer in Insert mode is left on the clipboard for you to paste";
    return {};
}

std::string listed(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() && separator == ", " ? " and " : std::string(separator)) + items[i];
    return out;
}

}  // namespace

std::string wayland_limits(WaylandDesktop desktop, std::string_view desktop_name, bool sway_session,
                           const std::vector<std::string>& missing) {
    if (missing.empty()) return {};
    const std::string list = listed(missing, ", ");
    // GNOME gets one fixed explanation and no advice. With one item the verb is "is", e.g. "window
    // screenshots is not possible on GNOME…".
    if (desktop == WaylandDesktop::Gnome)
        return list + (missing.size() == 1 ? " is" : " are") +
               " not possible on GNOME, which gives apps no way to place their windows, see where another window is "
               "or give it the focus back; asking and reading answers in the panel work, and an answer to insert is "
               "left on the clipboard.";
    std::vector<std::string> consequences;
    for (const std::string& m : missing)
        if (std::string c = instead_of(m); !c.empty()) consequences.push_back(std::move(c));
    // With missing {"window screenshots"} and desktop_name "D", this gives "window screenshots (on
    // D). Instead, prompts go without a picture of the window."
    std::string text = list + " (on " + std::string(desktop_name) + ")." +
                       (consequences.empty() ? "" : " Instead, " + listed(consequences, "; ") + ".");
    const std::string all = missing.size() == 1 ? "it" : missing.size() == 2 ? "both" : "all of them";
    // Tested before the desktop, because a Sway session without its socket is not detected as
    // Sway, and its advice is to start inside the session.
    if (sway_session)
        text += " Start Orvik AI inside your Sway session, where SWAYSOCK is set, for " + all + ".";
    else if (desktop == WaylandDesktop::Kde)
        text += " Not built for KDE Plasma yet; X11 and Sway have " + all + ".";
    else
        text += " X11, Sway and KDE Plasma have " + all + ".";
    return text;
}

Json describe_desktop_setup(std::optional<WaylandDesktop> desktop, const DesktopSetupFacts& key) {
    Json out = Json::object();
    out["canAddShortcut"] = false;
    out["canRemoveShortcut"] = false;
    // Defaults to whether Ctrl+J was taken; GNOME and Other overwrite it below.
    out["summonReady"] = !key.refusal.has_value();
    out["windowScreenshots"] = key.window_screenshots;
    if (!key.limits.empty()) out["limits"] = key.limits;
    // X11 gets only the shared fields and "desktop", with no summon or placement text.
    if (!desktop) {
        out["desktop"] = "x11";
        return out;
    }
    switch (*desktop) {
        case WaylandDesktop::Sway:
            out["desktop"] = "sway";
            // A refusal replaces the default text when Ctrl+J was not taken.
            out["summon"] = key.refusal.value_or("Ctrl+J is bound through Sway while Orvik AI runs");
            break;
        case WaylandDesktop::Kde:
            out["desktop"] = "kde";
            out["summon"] =
                key.refusal.value_or("Ctrl+J is set up through KDE's global shortcuts (System Settings → Shortcuts)");
            break;
        case WaylandDesktop::Gnome:
            out["desktop"] = "gnome";
            out["placement"] = kGnomePlacement;
            // On GNOME, readiness depends only on the custom shortcut being there, not on any
            // refusal.
            out["summonReady"] = key.gnome_shortcut_present;
            // Three cases. If the shortcut is there, it can be removed. If GNOME's shortcut
            // settings are reachable, it can be added. Otherwise the user is told to add it by
            // hand.
            if (key.gnome_shortcut_present) {
                out["summon"] = kGnomeShortcutSet;
                out["canRemoveShortcut"] = true;
            } else if (key.gnome_shortcut_settings) {
                out["summon"] =
                    "GNOME lets no app take Ctrl+J itself: Orvik AI can add it to GNOME's keyboard shortcuts, "
                    "where it runs `orvik-ai --trigger`";
                out["canAddShortcut"] = true;
            } else {
                out["summon"] = "GNOME lets no app take Ctrl+J itself: add a custom shortcut in Settings → Keyboard "
                                "that runs `orvik-ai --trigger`";
            }
            break;
        case WaylandDesktop::Other:
            out["desktop"] = "other";
            // On other desktops nothing binds the key, so the summon is never ready.
            out["summonReady"] = false;
            out["summon"] = "To summon Orvik AI, bind a key to `orvik-ai --trigger` in your desktop's keyboard settings";
            out["placement"] = "This desktop does not tell apps where other windows are, so the panel opens in the "
                               "middle of the screen instead of at your text.";
            break;
    }
    return out;
}

}  // namespace orvik
