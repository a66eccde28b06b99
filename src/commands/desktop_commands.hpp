// Commands over the desktop services: permissions, screenshots
// and image resizing.
#pragma once

#include <string>

#include "commands/command_table.hpp"
#include "commands/off_main_loop.hpp"
#include "platform/desktop.hpp"

namespace orvik {

// `desktop` must outlive the table; `screenshots_folder` is the one folder whose
// files `read_screenshot_as_base64` reads and deletes. `off_main_loop` runs the
// image work.
void add_desktop_commands(CommandTable& table, platform::Desktop& desktop, std::string screenshots_folder,
                          OffMainLoop off_main_loop);

}  // namespace orvik
