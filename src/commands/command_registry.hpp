// Every command the pages may call, listed in one place (command_registry.cpp),
// grouped by what serves it. A group can be registered alone (the tests do);
// the program registers them all through `register_commands`.
#pragma once

#include <functional>
#include <memory>

#include "bridge/command_table.hpp"
#include "commands/app_facilities.hpp"
#include "commands/desktop_commands.hpp"
#include "commands/panel_commands.hpp"
#include "panel/panel.hpp"
#include "shell/http_facility.hpp"
#include "shell/tray.hpp"
#include "update/updater.hpp"

namespace orvik {

// What the commands act on; each must outlive the table.
struct CommandServices {
    Panel& panel;
    WindowScreenshots screenshots;
    DesktopServices desktop;
    AppFacilities app;
    shell::HttpFacility& http;
    update::Updater& updater;
    std::shared_ptr<shell::Tray> tray;
    // Test builds only: the longest main-loop stall since the last call (benchmarks).
    std::function<double()> main_loop_stall;
};

void register_commands(CommandTable& table, CommandServices& services);

void add_window_commands(CommandTable& table);
void add_panel_commands(CommandTable& table, Panel& panel, WindowScreenshots screenshots = {});
void add_desktop_commands(CommandTable& table, DesktopServices services);
void add_app_facilities(CommandTable& table, AppFacilities app);
void add_http_commands(CommandTable& table, shell::HttpFacility& http);
void add_update_commands(CommandTable& table, update::Updater& updater);
void add_tray_commands(CommandTable& table, std::shared_ptr<shell::Tray> tray);

}  // namespace orvik
