/*
 * Hides the main window when it loses focus to an application other than the recorded previous one
 * and other than the program's own windows, then emits "window_hidden". The visible flag's lock is
 * held for the whole check, and the previous-app lock is taken inside it, so the two are always
 * acquired in that order.
 */
#include "platform/autohide.hpp"

#include <array>
#include <mutex>
#include <string_view>

#include "shell/window_labels.hpp"

namespace orvik {
namespace {

// The program's own windows: focus moving to one of them keeps the panel.
constexpr std::array<std::string_view, 2> kOwnAppNames{"OrvikAI", "Orvik AI"};

bool welcome_on_screen(shell::AppHandle& app) {
    shell::Window* welcome = app.window(shell::kWelcomeWindow);
    if (!welcome) return false;
    auto visible = welcome->is_visible();
    return visible && *visible;
}

}  // namespace

void on_main_window_event(shell::AppHandle& app, AppState& state, platform::Desktop& desktop, shell::WindowEvent event) {
    if (event != shell::WindowEvent::FocusLost) return;
    std::lock_guard visible_guard(state.visible_lock);
    if (welcome_on_screen(app)) return;
    if (!state.visible) return;

    auto front = desktop.workspace.frontmost_application();
    // With no frontmost application or no name, there is nothing to compare, so the panel stays.
    if (!front || !front->name || front->name->empty()) return;
    const std::string& name = *front->name;

    std::lock_guard previous_guard(state.previous_app_lock);
    // Needs a recorded previous app: with previous "Editor", focus going to "Editor" keeps the
    // panel, while focus going to "Browser" hides it.
    bool moved_on = state.previous_app && name != *state.previous_app &&
                    name != kOwnAppNames[0] && name != kOwnAppNames[1];
    if (!moved_on) return;
    if (shell::Window* main = app.window(shell::kMainWindow)) (void)main->hide();
    state.visible = false;
    (void)app.emit("window_hidden", nullptr);
}

}  // namespace orvik
