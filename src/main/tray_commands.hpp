// The tray facility on the bridge: "tray.ensure", "tray.set_menu", "tray.set_icon".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "shell/tray.hpp"

namespace orvik {

// The menu items of a "tray.set_menu" call, or why they are not a menu.
Result<std::vector<shell::TrayItem>> parse_tray_items(const Json& items);

void add_tray_commands(CommandTable& table, std::shared_ptr<shell::Tray> tray);

}  // namespace orvik
