// The tray facility's arguments, checked before the tray sees them.
#pragma once

#include <string>
#include <vector>

#include "base/json.hpp"
#include "shell/tray.hpp"

namespace orvik {

// The menu items of a "tray.set_menu" call, or why they are not a menu.
Result<std::vector<shell::TrayItem>> parse_tray_items(const Json& items);
Result<shell::TrayIconStyle> parse_tray_icon_style(const std::string& style);

}  // namespace orvik
