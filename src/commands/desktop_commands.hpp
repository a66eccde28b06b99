// Commands over the desktop services: permissions, screenshots
// and image resizing.
#pragma once

#include <string>

#include "commands/command_table.hpp"
#include "platform/desktop.hpp"

namespace orvik {

// `desktop` must outlive the table; `screenshots_folder` is the one folder whose
// files `read_screenshot_as_base64` reads and deletes.
void add_desktop_commands(CommandTable& table, platform::Desktop& desktop, std::string screenshots_folder);

}  // namespace orvik
