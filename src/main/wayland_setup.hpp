// What the pages say about the summon key and the panel's place on a Wayland
// desktop, and the one desktop setting the program may write for the user:
// GNOME's custom shortcut for Ctrl+J, added only when the user asks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "main/wayland_desktop.hpp"

namespace orvik {

// Said in the panel, once, on GNOME.
inline constexpr const char* kGnomePlacement =
    "GNOME does not let apps place their windows, so the panel opens in the middle of the screen instead of at "
    "your text.";
inline constexpr const char* kGnomeShortcutSet = "Ctrl+J is set up through GNOME's keyboard shortcuts";

// What this desktop lacks and what the user can do, in one text: said once
// on standard error at start and on the welcome's permission step. Empty when
// nothing is missing. `missing` names the facilities as the backend does;
// `sway_session`: a Sway session whose IPC socket the program was not given.
std::string wayland_limits(WaylandDesktop desktop, std::string_view desktop_name, bool sway_session,
                           const std::vector<std::string>& missing);

// {"desktop", "summon", "canAddShortcut", "placement", "limits"}; `desktop` nullopt on X11.
Json describe_desktop_setup(std::optional<WaylandDesktop> desktop, bool gnome_shortcut_present,
                            bool gnome_shortcut_settings, const std::string& limits = {});

class WaylandSetup {
public:
    // `binary` is what GNOME's shortcut runs, with --trigger; `limits` as wayland_limits says them.
    WaylandSetup(std::optional<WaylandDesktop> desktop, std::string binary, std::string limits = {});
    Json describe() const;
    // Empty where the desktop has no shortcut settings to add to.
    std::function<Status()> add_shortcut_function() const;

private:
    std::optional<WaylandDesktop> desktop_;
    std::string command_;
    std::string limits_;
};

}  // namespace orvik
