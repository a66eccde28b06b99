#include "panel/panel.hpp"

#include <array>
#include <chrono>

#include "base/stderr_line.hpp"
#include "platform/activation.hpp"
#include "platform/permissions.hpp"

namespace orvik {
namespace {

using namespace std::chrono_literals;

// The program's own windows: focus moving to one of them keeps the panel.
constexpr std::array<std::string_view, 2> kOwnAppNames{"OrvikAI", "Orvik AI"};

// How long an insertion waits, after the specified 200 ms, for the target
// window to hold the focus before it gives up without pasting.
constexpr auto kFocusPoll = 25ms;
constexpr int kFocusPolls = 20;

void report(std::string_view prefix, const Status& s) {
    if (!s) stderr_line(prefix, s.error());
}

struct HidePolicy {
    bool stop_at_failure;            // answer the first failure and go no further
    std::string_view emit_failure;   // stderr prefix when the transition goes on; empty: silent
    bool restore_focus;
    std::string_view restore_failure;
};

HidePolicy policy_for(HideReason reason) {
    switch (reason) {
        case HideReason::Shortcut:
            return {false, "Failed to emit window_hidden event on shortcut hide: ", true,
                    "Failed to restore focus on shortcut hide: "};
        case HideReason::Command:
        case HideReason::WindowClose: return {true, {}, true, "Failed to restore focus: "};
        case HideReason::Insert: return {true, {}, false, {}};
        case HideReason::FocusLost: return {false, {}, false, {}};
    }
    return {true, {}, false, {}};
}

bool recorded(const std::optional<std::string>& name) { return name && !name->empty() && *name != "unknown"; }

Status insertion_failure(std::string text) {
    stderr_line("Text insertion failed: ", text);
    return error(std::move(text));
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

void Panel::summon() {
    // The panel lives for the whole run; without it there is nothing to toggle.
    if (!window_.available()) return;
    std::unique_lock visible(state_.visible_lock);
    if (state_.visible) {
        (void)hide_holding(HideReason::Shortcut, visible);
    } else if (platform::check_accessibility(desktop_)) {
        show_with_accessibility(visible);
    } else {
        // The flag stays locked throughout this path.
        show_without_accessibility();
        state_.visible = true;
    }
}

void Panel::show_with_accessibility(std::unique_lock<std::mutex>& visible) {
    // Captured while the panel is hidden, so the user's application is still in front.
    const platform::CaptureResult captured = platform::capture(desktop_);
    const Json payload = app_focused_payload(captured);
    {
        std::lock_guard g(state_.previous_app_lock);
        state_.previous_app = captured.app_name;
        state_.last_capture = captured;
    }
    visible.unlock();

    if (Status s = window_.show(); !s) {
        stderr_line("Failed to show window: ", s.error());
        return;
    }
    if (!captured.anchor || !window_.place(*captured.anchor)) report("Failed to center window: ", window_.center());
    report("Failed to focus window: ", window_.focus());

    visible.lock();
    state_.visible = true;
    report("Failed to emit app_focused event: ", window_.emit("app_focused", payload));
}

void Panel::show_without_accessibility() {
    report("Failed to show window: ", window_.show());
    report("Failed to center window: ", window_.center());
    report("Failed to focus window: ", window_.focus());
    report("Failed to emit request_accessibility event: ", window_.emit("request_accessibility", nullptr));
}

Status Panel::hide(HideReason reason) {
    std::unique_lock visible(state_.visible_lock, std::defer_lock);
    return hide_holding(reason, visible);
}

// The one hide transition. `visible` may already hold the flag (the shortcut
// and focus loss decided under it); otherwise it is taken for the update.
Status Panel::hide_holding(HideReason reason, std::unique_lock<std::mutex>& visible) {
    const HidePolicy policy = policy_for(reason);
    std::optional<std::string> previous;
    if (policy.restore_focus) previous = state_.copy_previous_app();

    if (Status s = window_.hide(); !s && policy.stop_at_failure) return s;
    if (!visible.owns_lock()) visible.lock();
    state_.visible = false;
    if (Status s = window_.emit("window_hidden", nullptr); !s) {
        if (policy.stop_at_failure) return s;
        if (!policy.emit_failure.empty()) report(policy.emit_failure, s);
    }
    if (!policy.restore_focus) return {};
    visible.unlock();
    report(policy.restore_failure, platform::restore_focus(desktop_, previous));
    return {};
}

std::optional<platform::CaptureResult> Panel::last_capture() {
    std::lock_guard g(state_.previous_app_lock);
    return state_.last_capture;
}

void Panel::on_focus_lost() {
    std::unique_lock visible(state_.visible_lock);
    if (window_.onboarding_on_screen()) return;
    if (!state_.visible) return;

    auto front = desktop_.workspace.frontmost_application();
    if (!front || !front->name || front->name->empty()) return;
    const std::string& name = *front->name;

    std::lock_guard previous(state_.previous_app_lock);
    const bool moved_on = state_.previous_app && name != *state_.previous_app && name != kOwnAppNames[0] &&
                          name != kOwnAppNames[1];
    if (!moved_on) return;
    (void)hide_holding(HideReason::FocusLost, visible);
}

bool Panel::target_has_focus(const std::string& name, const std::string& window) {
    auto front = desktop_.workspace.frontmost_application();
    if (!front) return false;
    // The window when both sides know it; an application has several.
    if (!window.empty() && !front->window_id.empty()) return front->window_id == window;
    return front->name && *front->name == name;
}

Status Panel::insert(std::string_view text) {
    std::optional<std::string> previous;
    std::string previous_window;
    {
        std::lock_guard g(state_.previous_app_lock);
        previous = state_.previous_app;
        if (state_.last_capture) previous_window = state_.last_capture->window_id;
    }
    // Without an application to go back to, the paste would land in the panel
    // itself: nothing is touched and the answer stays where it is.
    if (!recorded(previous)) return insertion_failure("There is no application to insert the text into");

    if (Status s = hide(HideReason::Insert); !s) return s;

    desktop_.clock.sleep_for(50ms);
    auto saved = desktop_.clipboard.read();
    if (Status s = desktop_.clipboard.write(text); !s) return insertion_failure(s.error());
    desktop_.clock.sleep_for(100ms);

    auto give_back = [&] {
        if (saved) (void)desktop_.clipboard.write(*saved);
    };
    if (Status s = platform::restore_focus(desktop_, previous); !s) {
        give_back();
        return insertion_failure(s.error());
    }
    desktop_.clock.sleep_for(200ms);

    bool focused = target_has_focus(*previous, previous_window);
    for (int i = 0; !focused && i < kFocusPolls; ++i) {
        desktop_.clock.sleep_for(kFocusPoll);
        focused = target_has_focus(*previous, previous_window);
    }
    if (!focused) {
        give_back();
        return insertion_failure("The window of " + *previous + " did not take the focus back; nothing was pasted");
    }

    if (Status s = desktop_.keyboard.post_paste_chord(); !s) return insertion_failure("Native paste failed: " + s.error());
    desktop_.clock.sleep_for(100ms);

    give_back();
    return {};
}

}  // namespace orvik
