// What the pages say about the summon key and the panel's place on a Wayland
// desktop, and the one desktop setting the program may write for the user:
// GNOME's custom shortcut for Ctrl+J, added only when the user asks.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "base/result.hpp"
#include "main/wayland_desktop.hpp"

namespace orvik {

// Said in the panel, once, on GNOME.
inline constexpr const char* kGnomePlacement =
    "GNOME does not let apps place their windows, so the panel opens in the middle of the screen instead of at "
    "your text.";
inline constexpr const char* kGnomeShortcutSet = "Ctrl+J is set up through GNOME's keyboard shortcuts";

// {"desktop", "summon", "canAddShortcut", "placement"}; `desktop` nullopt on X11.
Json describe_desktop_setup(std::optional<WaylandDesktop> desktop, bool gnome_shortcut_present,
                            bool gnome_shortcut_settings);

class WaylandSetup {
public:
    // `binary` is what GNOME's shortcut runs, with --trigger.
    WaylandSetup(std::optional<WaylandDesktop> desktop, std::string binary);
    Json describe() const;
    // Empty where the desktop has no shortcut settings to add to.
    std::function<Status()> add_shortcut_function() const;

private:
    std::optional<WaylandDesktop> desktop_;
    std::string command_;
};

}  // namespace orvik
