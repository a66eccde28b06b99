// How a per-user install is started: ~/.local/bin/orvik-ai, the application menu's
// desktop entry and the autostart entry, each going through <root>/current so that an
// update changes what they start without touching them.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace orvik::linux_shell {

struct UserEntryPoints {
    std::filesystem::path current;           // <root>/current
    std::filesystem::path bin_dir;           // ~/.local/bin
    std::filesystem::path applications_dir;  // $XDG_DATA_HOME/applications
    std::filesystem::path autostart_dir;     // $XDG_CONFIG_HOME/autostart
    std::string app_id;
};

// The desktop entry is the installed version's own (share/applications/<app id>.desktop)
// with its Exec and Icon pointed through `current`.
Status write_user_entry_points(const UserEntryPoints& where);

}  // namespace orvik::linux_shell
