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

// What describe_desktop_setup needs to know beyond the desktop.
struct DesktopSetupFacts {
    // Why Ctrl+J was not taken where the program takes it itself (KDE, Sway),
    // with how to bind `orvik-ai --trigger` instead.
    std::optional<std::string> refusal;
    bool gnome_shortcut_present = false;
    bool gnome_shortcut_settings = false;
    // Whether the program can take a picture of the window it was summoned from.
    bool window_screenshots = true;
    // As wayland_limits says them.
    std::string limits;
};

// {"desktop", "summon", "summonReady", "canAddShortcut", "canRemoveShortcut",
// "placement", "windowScreenshots", "limits"}; `desktop` nullopt on X11.
Json describe_desktop_setup(std::optional<WaylandDesktop> desktop, const DesktopSetupFacts& key);

class WaylandSetup {
public:
    // `binary` is what GNOME's shortcut runs, with --trigger; `limits` as wayland_limits says them.
    WaylandSetup(std::optional<WaylandDesktop> desktop, std::string binary, std::string limits = {});
    // `refusal` is why the program could not take Ctrl+J itself, if it could not.
    Json describe(const std::optional<std::string>& refusal, bool window_screenshots) const;
    // Empty where the desktop has no shortcut settings to add to or remove from.
    std::function<Status()> add_shortcut_function() const;
    std::function<Status()> remove_shortcut_function() const;

private:
    std::optional<WaylandDesktop> desktop_;
    std::string command_;
    std::string limits_;
};

}  // namespace orvik
