#include "main/desktop_wiring.hpp"

#include "shell/gtk/gtk_shell.hpp"

namespace orvik {

DesktopWiring make_desktop_wiring(gtk::GtkShell&, AppState&, const std::filesystem::path&) {
    DesktopWiring w;
    w.restore_focus = [](const std::optional<std::string>& name) -> Status {
        if (!name || name->empty() || *name == "unknown") return {};
        return Error{"application activation is not available"};
    };
    w.add_commands = [](CommandTable&) {};
    w.main_window_handler = [](shell::WindowEvent) { return shell::CloseDecision::Allow; };
    w.summon = [](const shell::ShortcutEvent&) {};
    return w;
}

}  // namespace orvik
