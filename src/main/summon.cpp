/*
 * Toggles the main panel on the summon shortcut under state.visible_lock. A press while it is
 * visible hides it and gives the focus back to the application captured at the last show.
 * Otherwise, with accessibility granted, it captures the focused application, then shows the panel
 * at that capture's anchor. Without accessibility, it shows the panel centred and asks the page
 * for accessibility. The lock moves into each path, which decides when to release it.
 */
#include "main/summon.hpp"

#include <mutex>

#include "base/stderr_line.hpp"
#include "main/placement.hpp"
#include "platform/activation.hpp"
#include "platform/permissions.hpp"
#include "shell/window_labels.hpp"

namespace orvik {
namespace {

void report(std::string_view prefix, const Status& s) {
    if (!s) stderr_line(prefix, s.error());
}

void hide_path(shell::AppHandle& app, AppState& state, platform::Desktop& desktop, shell::Window& main,
               std::unique_lock<std::mutex> visible) {
    // Copied before hiding, so focus returns to the application recorded at the last show.
    std::optional<std::string> previous = state.copy_previous_app();
    (void)main.hide();
    state.visible = false;
    report("Failed to emit window_hidden event on shortcut hide: ", app.emit("window_hidden", nullptr));
    // Released before the desktop call, so restoring focus runs without holding visible_lock.
    visible.unlock();
    report("Failed to restore focus on shortcut hide: ", platform::restore_focus(desktop, previous));
}

void show_with_accessibility(shell::AppHandle& app, AppState& state, platform::Desktop& desktop, shell::Window& main,
                             std::unique_lock<std::mutex> visible) {
    // Captured while the panel is hidden, so the user's application is still in front.
    const platform::CaptureResult captured = platform::capture(desktop);
    const Json payload = app_focused_payload(captured);
    {
        std::lock_guard g(state.previous_app_lock);
        state.previous_app = captured.app_name;
        state.last_capture_window = captured.window_id;
    }
    // The lock stays free while the window is shown, placed and focused, and is retaken only to
    // set visible; until then visible stays false.
    visible.unlock();

    if (Status s = main.show(); !s) {
        stderr_line("Failed to show window: ", s.error());
        return;
    }
    // With no anchor, or when placement fails, the panel is centred instead.
    if (!captured.anchor || !place_panel_window(main, *captured.anchor))
        report("Failed to center window: ", main.center());
    report("Failed to focus window: ", main.set_focus());

    visible.lock();
    state.visible = true;
    report("Failed to emit app_focused event: ", app.emit("app_focused", payload));
}

void show_without_accessibility(shell::AppHandle& app, AppState& state, shell::Window& main,
                                std::unique_lock<std::mutex> visible) {
    report("Failed to show window: ", main.show());
    report("Failed to center window: ", main.center());
    report("Failed to focus window: ", main.set_focus());
    report("Failed to emit request_accessibility event: ", app.emit("request_accessibility", nullptr));
    // On this path visible is set only after the events, still under the lock.
    state.visible = true;
    visible.unlock();
}

}  // namespace

Json app_focused_payload(const platform::CaptureResult& c) {
    Json p = Json::object();
    p["pid"] = c.pid;
    p["window_id"] = c.window_id;
    p["name"] = c.app_name;
    p["selected_text"] = c.selected_text ? Json(*c.selected_text) : Json(nullptr);
    p["is_input_focused"] = c.is_input_focused;
    return p;
}

void on_summon_shortcut(shell::AppHandle& app, AppState& state, platform::Desktop& desktop,
                        const shell::ShortcutEvent& event) {
    // Only a press of the summon shortcut acts; releases and other shortcuts do nothing.
    if (event.shortcut != shell::kSummonShortcut || event.state != shell::KeyState::Pressed) return;
    shell::Window* main = app.window(shell::kMainWindow);
    // The panel lives for the whole run; without it there is nothing to toggle.
    if (!main) return;

    std::unique_lock visible(state.visible_lock);
    if (state.visible) {
        hide_path(app, state, desktop, *main, std::move(visible));
    } else if (platform::check_accessibility(desktop)) {
        show_with_accessibility(app, state, desktop, *main, std::move(visible));
    } else {
        show_without_accessibility(app, state, *main, std::move(visible));
    }
}

}  // namespace orvik
