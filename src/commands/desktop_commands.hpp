// Commands over the desktop services: permissions, screenshots
// and image resizing.
#pragma once

#include "commands/command_table.hpp"
#include "platform/desktop.hpp"

namespace orvik {

// `desktop` must outlive the table.
void add_desktop_commands(CommandTable& table, platform::Desktop& desktop);

}  // namespace orvik
