// The window, theme and content-protection commands.
#pragma once

#include "commands/command_table.hpp"

namespace orvik {

void add_window_commands(CommandTable& table);

}  // namespace orvik
