// The shell's entry points onto the Panel: the summon shortcut and the
// `main` window's events (focus loss, the window manager's close).
#pragma once

#include "panel/panel.hpp"
#include "shell/application.hpp"

namespace orvik {

// Acts on the press of the summon shortcut only.
void on_summon_shortcut(Panel& panel, const shell::ShortcutEvent& event);

// Focus loss is the auto-hide; a close from the window manager is refused
// and takes the hide path of `hide_window` instead, so the panel survives it.
shell::CloseDecision on_panel_window_event(Panel& panel, shell::WindowEvent event);

}  // namespace orvik
