// The commands that act on the prompt panel: one-line adapters onto the Panel.
#pragma once

#include "commands/command_table.hpp"
#include "panel/panel.hpp"

namespace orvik {

// `panel` must outlive the table.
void add_panel_commands(CommandTable& table, Panel& panel);

}  // namespace orvik
