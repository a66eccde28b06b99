#include "main/wayland_setup.hpp"

namespace orvik {

Json describe_desktop_setup(std::optional<WaylandDesktop> desktop, const DesktopSetupFacts& key) {
    Json out = Json::object();
    out["canAddShortcut"] = false;
    out["canRemoveShortcut"] = false;
    out["summonReady"] = !key.refusal.has_value();
    out["windowScreenshots"] = key.window_screenshots;
    if (!desktop) {
        out["desktop"] = "x11";
        return out;
    }
    switch (*desktop) {
        case WaylandDesktop::Sway:
            out["desktop"] = "sway";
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
            out["summonReady"] = key.gnome_shortcut_present;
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
            out["summonReady"] = false;
            out["summon"] = "To summon Orvik AI, bind a key to `orvik-ai --trigger` in your desktop's keyboard settings";
            out["placement"] = "This desktop does not let apps place their windows, so the panel opens in the middle "
                               "of the screen instead of at your text.";
            break;
    }
    return out;
}

}  // namespace orvik
