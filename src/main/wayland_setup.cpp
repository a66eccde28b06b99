#include "main/wayland_setup.hpp"

namespace orvik {

Json describe_desktop_setup(std::optional<WaylandDesktop> desktop, bool gnome_shortcut_present,
                            bool gnome_shortcut_settings) {
    Json out = Json::object();
    out["canAddShortcut"] = false;
    if (!desktop) {
        out["desktop"] = "x11";
        return out;
    }
    switch (*desktop) {
        case WaylandDesktop::Sway:
            out["desktop"] = "sway";
            out["summon"] = "Ctrl+J is bound through Sway while Orvik AI runs";
            break;
        case WaylandDesktop::Kde:
            out["desktop"] = "kde";
            out["summon"] = "Ctrl+J is set up through KDE's global shortcuts (System Settings → Shortcuts)";
            break;
        case WaylandDesktop::Gnome:
            out["desktop"] = "gnome";
            out["placement"] = kGnomePlacement;
            if (gnome_shortcut_present) {
                out["summon"] = kGnomeShortcutSet;
            } else if (gnome_shortcut_settings) {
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
            out["summon"] = "To summon Orvik AI, bind a key to `orvik-ai --trigger` in your desktop's keyboard settings";
            out["placement"] = "This desktop does not let apps place their windows, so the panel opens in the middle "
                               "of the screen instead of at your text.";
            break;
    }
    return out;
}

}  // namespace orvik
