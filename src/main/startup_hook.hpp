// Runs once, right after the shell has created the windows, before any other
// event: applies the two stored start-up preferences, attaches the window
// handlers and registers the summon shortcut. Any failure ends the start.
#pragma once

#include "shell/application.hpp"

namespace orvik {

struct StartupHandlers {
    shell::WindowEventHandler main_window;      // focus-loss auto-hide
    shell::WindowEventHandler settings_window;  // close means hide
    shell::ShortcutHandler summon;
};

Status run_startup_hook(shell::Application& app, const StartupHandlers& handlers);

// The settings window: a close hides it; losing the focus while the panel is
// hidden hides it. Failures are ignored.
shell::WindowEventHandler make_settings_window_handler(shell::AppHandle& app);

}  // namespace orvik
