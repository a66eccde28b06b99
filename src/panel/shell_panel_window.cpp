/*
 * Each port call looks up the `main` window afresh, so a window gone since the last call yields an
 * error or false; events go out through the application's broadcast.
 */
#include "panel/shell_panel_window.hpp"

#include "panel/placement.hpp"
#include "shell/window_labels.hpp"

namespace orvik {

// This error is what show, hide, centre and focus return when the window is missing.
Result<shell::Window*> ShellPanelWindow::main() {
    if (shell::Window* w = app_.window(shell::kMainWindow)) return w;
    return Error{"window `main` not found"};
}

bool ShellPanelWindow::available() { return app_.window(shell::kMainWindow) != nullptr; }

Status ShellPanelWindow::show() {
    auto w = main();
    return w ? (*w)->show() : Status(w.take_error());
}

Status ShellPanelWindow::hide() {
    auto w = main();
    return w ? (*w)->hide() : Status(w.take_error());
}

Status ShellPanelWindow::center() {
    auto w = main();
    return w ? (*w)->center() : Status(w.take_error());
}

Status ShellPanelWindow::focus() {
    auto w = main();
    return w ? (*w)->set_focus() : Status(w.take_error());
}

bool ShellPanelWindow::place(const platform::Rect& anchor) {
    auto w = main();
    return w && place_panel_window(**w, anchor);
}

Status ShellPanelWindow::emit(std::string_view event, const Json& payload) { return app_.emit(event, payload); }

// An absent welcome window and an unreadable visibility both count as off screen.
bool ShellPanelWindow::onboarding_on_screen() {
    shell::Window* welcome = app_.window(shell::kWelcomeWindow);
    if (!welcome) return false;
    auto visible = welcome->is_visible();
    return visible && *visible;
}

}  // namespace orvik
