// The updater and relaunch as bridge commands: `updater.check`,
// `updater.download_and_install` and `process.relaunch`.
#pragma once

#include <functional>

#include "commands/command_table.hpp"
#include "shell/update/updater.hpp"

namespace orvik {

void add_update_commands(CommandTable& table, update::Updater& updater, std::function<Status()> relaunch);

}  // namespace orvik
