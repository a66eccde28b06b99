// The one owner of the prompt panel's state and of every transition of it:
// the summon shortcut, the hide paths (shortcut, `hide_window`, the window
// manager's close, insertion, focus loss) and insertion. Every entry point of
// the program is a one-line adapter onto this class, and the lock order of
// AppState (visible flag first, previous application second) lives here only.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "panel/app_state.hpp"
#include "panel/panel_window.hpp"
#include "platform/capture.hpp"
#include "platform/desktop.hpp"

namespace orvik {

// Why the panel hides; each reason has its own way of reporting failures
// and decides whether the focus goes back to the previous application.
enum class HideReason {
    Shortcut,     // the summon key while shown: failures on stderr, the transition goes on
    Command,      // `hide_window`: the first failure is answered
    WindowClose,  // the window manager's close: as `hide_window`, failures on stderr
    Insert,       // `insert_text`: the first failure is answered; insertion gives the focus back itself
    FocusLost,    // the user moved on: failures are ignored, the focus stays where the user put it
};

class Panel {
public:
    Panel(platform::Desktop& desktop, PanelWindow& window) : desktop_(desktop), window_(window) {}
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The summon shortcut: shows the panel next to what the user works on, or
    // hides it when it is shown.
    void summon();
    Status hide(HideReason reason);
    // Pastes `text` into the application the panel was summoned from, with the
    // user's clipboard put back. Takes at least 450 ms: the target needs the
    // time to take the focus and to read the clipboard before it is restored.
    // Nothing is pasted unless that application's window has the focus.
    Status insert(std::string_view text);
    // The panel's window lost the keyboard focus (not to a grab).
    void on_focus_lost();

    AppState& state() { return state_; }
    // What the last summon with Accessibility captured; nullopt before one.
    std::optional<platform::CaptureResult> last_capture();

private:
    Status hide_holding(HideReason reason, std::unique_lock<std::mutex>& visible);
    void show_with_accessibility(std::unique_lock<std::mutex>& visible);
    void show_without_accessibility();
    bool target_has_focus(const std::string& name, const std::string& window);

    platform::Desktop& desktop_;
    PanelWindow& window_;
    AppState state_;
};

// The `app_focused` payload, members in the order the page expects.
Json app_focused_payload(const platform::CaptureResult& capture);

}  // namespace orvik
