/*
 * Linux side of WaylandSetup. The command for GNOME's custom shortcut is built once, at
 * construction. On GNOME, describe asks GnomeCustomShortcut about that command, and the add and
 * remove functions wrap its calls. Other desktops get false GNOME facts and empty functions.
 */
#include <glib.h>

#include <utility>

#include "base/gobject_ref.hpp"
#include "main/wayland_setup.hpp"
#include "shell/linux/gnome_custom_shortcut.hpp"

namespace orvik {

WaylandSetup::WaylandSetup(std::optional<WaylandDesktop> desktop, std::string binary, std::string limits)
    : desktop_(desktop), limits_(std::move(limits)) {
    // GNOME splits the command as a shell would: a path of plain characters goes as it is.
    const bool plain = binary.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-") ==
                       std::string::npos;
    GCharPtr quoted(g_shell_quote(binary.c_str()));
    command_ = (plain ? binary : std::string(quoted.get())) + " --trigger";
}

Json WaylandSetup::describe(const std::optional<std::string>& refusal, bool window_screenshots) const {
    const bool gnome = desktop_ == WaylandDesktop::Gnome;
    // Built at each call, so presence and availability are read afresh every time.
    const linux_shell::GnomeCustomShortcut shortcut(command_);
    return describe_desktop_setup(desktop_, {.refusal = refusal,
                                             .gnome_shortcut_present = gnome && shortcut.present(),
                                             .gnome_shortcut_settings = gnome && shortcut.available(),
                                             .window_screenshots = window_screenshots,
                                             .limits = limits_});
}

std::function<Status()> WaylandSetup::add_shortcut_function() const {
    if (desktop_ != WaylandDesktop::Gnome) return {};
    // Captures a copy of the command, so the function outlives this WaylandSetup.
    return [command = command_] { return linux_shell::GnomeCustomShortcut(command).add(); };
}

std::function<Status()> WaylandSetup::remove_shortcut_function() const {
    if (desktop_ != WaylandDesktop::Gnome) return {};
    return [command = command_] { return linux_shell::GnomeCustomShortcut(command).remove(); };
}

}  // namespace orvik
