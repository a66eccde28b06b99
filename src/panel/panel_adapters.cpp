/*
 * Adapts shell events onto the Panel: a shortcut press summons, focus loss runs the auto-hide, and
 * a close request hides through the WindowClose path.
 */
#include "panel/panel_adapters.hpp"

#include "base/stderr_line.hpp"

namespace orvik {

void on_summon_shortcut(Panel& panel, const shell::ShortcutEvent& event) {
    // The one global shortcut, whichever keys the user gave it.
    if (event.state == shell::KeyState::Pressed) panel.summon();
}

shell::CloseDecision on_panel_window_event(Panel& panel, shell::WindowEvent event) {
    switch (event) {
        case shell::WindowEvent::FocusLost: panel.on_focus_lost(); return shell::CloseDecision::Allow;
        case shell::WindowEvent::CloseRequested:
            if (Status s = panel.hide(HideReason::WindowClose); !s) stderr_line("Failed to hide the panel: ", s.error());
            // Refused even when hiding failed, so the window stays for the next summon.
            return shell::CloseDecision::Prevent;
        default: return shell::CloseDecision::Allow;
    }
}

}  // namespace orvik
