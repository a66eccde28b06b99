// What the desktop backend contributes to the program: focus restore, the
// desktop commands, the panel's focus-loss handler, the summon handler and the
// window screenshot.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "commands/window_commands.hpp"
#include "main/app_state.hpp"
#include "shell/application.hpp"

namespace orvik {

namespace gtk {
class GtkShell;
}

struct DesktopWiring {
    RestoreFocus restore_focus;
    std::function<void(CommandTable&)> add_commands;
    shell::WindowEventHandler main_window_handler;
    shell::ShortcutHandler summon;
    std::function<Result<std::string>(const std::string& window_id)> window_screenshot;
    std::shared_ptr<void> backend;  // keeps the backend alive
};

DesktopWiring make_desktop_wiring(gtk::GtkShell& shell, AppState& state, const std::filesystem::path& data_dir);

}  // namespace orvik
