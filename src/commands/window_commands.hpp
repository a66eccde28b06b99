// The window, theme and content-protection commands.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "commands/command_table.hpp"

namespace orvik {

// Gives the keyboard focus back to the named application.
using RestoreFocus = std::function<Status(const std::optional<std::string>& app_name)>;

void add_window_commands(CommandTable& table, RestoreFocus restore_focus);

}  // namespace orvik
