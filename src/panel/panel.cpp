#include "panel/panel.hpp"

#include <array>
#include <chrono>

#include "base/stderr_line.hpp"
#include "platform/activation.hpp"
#include "platform/key_chords.hpp"
#include "platform/permissions.hpp"

namespace orvik {
namespace {

using namespace std::chrono_literals;

// The program's own windows: focus moving to one of them keeps the panel.
constexpr std::array<std::string_view, 2> kOwnAppNames{"OrvikAI", "Orvik AI"};

// After the activation request the target window must be seen holding the
// input focus on two checks in a row (so a window that snatches the focus
// right back is not taken for it), within about 500 ms; else nothing is pasted.
constexpr auto kFocusPoll = 20ms;
constexpr int kFocusChecks = 25;
constexpr int kSteadyChecks = 2;
// A target asks for the text as often as its paste needs (a browser asks
// several times, for each format it knows, a terminal twice): the text is
// served until the target has been quiet for a while after its last request,
// and the user's clipboard comes back then, or at the latest once the limit
// is up. A target that has not asked within the first wait never will.
constexpr auto kFirstRequestWait = 1000ms;
constexpr auto kQuietAfterRequest = 300ms;
constexpr auto kServeLimit = 3000ms;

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
    p["is_password_field"] = c.is_password_field;
    return p;
}

void Panel::summon() {
    // The panel lives for the whole run; without it there is nothing to toggle.
    if (!window_.available()) return;
    // The press that started the capture under way will show the panel.
    if (capturing_) return;
    std::unique_lock visible(state_.visible_lock);
    if (state_.visible) {
        (void)hide_holding(HideReason::Shortcut, visible);
    } else if (platform::check_accessibility(desktop_)) {
        visible.unlock();
        capturing_ = true;
        // Captured while the panel is hidden, so the user's application is still in front.
        platform::capture(
            desktop_,
            [this](platform::CaptureResult captured) {
                capturing_ = false;
                show_captured(captured);
            },
            user_chords());
    } else {
        // The flag stays locked throughout this path.
        show_without_accessibility();
        state_.visible = true;
    }
}

void Panel::run_preset(const std::string& id, bool quick_question) {
    if (!window_.available() || capturing_) return;
    const Json run{{"id", id}, {"mode", quick_question ? "quick-question" : "insert"}};
    std::unique_lock visible(state_.visible_lock);
    if (state_.visible) {
        visible.unlock();
        return report("Failed to emit run_preset event: ", window_.emit(kRunPresetEvent, run));
    }
    if (!platform::check_accessibility(desktop_)) {
        // The panel asks for the permission first, as at a summon; the preset waits for the next press.
        show_without_accessibility();
        state_.visible = true;
        return;
    }
    visible.unlock();
    capturing_ = true;
    platform::capture(
        desktop_,
        [this, run](platform::CaptureResult captured) {
            capturing_ = false;
            show_captured(captured);
            bool shown = false;
            {
                std::lock_guard g(state_.visible_lock);
                shown = state_.visible;
            }
            if (shown) report("Failed to emit run_preset event: ", window_.emit(kRunPresetEvent, run));
        },
        user_chords());
}

Json Panel::user_chords() { return user_chords_ ? user_chords_() : Json(); }

void Panel::show_captured(const platform::CaptureResult& captured) {
    const Json payload = app_focused_payload(captured);
    {
        std::lock_guard g(state_.previous_app_lock);
        state_.previous_app = captured.app_name;
        state_.last_capture = captured;
    }

    if (Status s = window_.show(); !s) {
        stderr_line("Failed to show window: ", s.error());
        return;
    }
    if (!captured.anchor || !window_.place(*captured.anchor)) report("Failed to center window: ", window_.center());
    report("Failed to focus window: ", window_.focus());

    std::lock_guard visible(state_.visible_lock);
    state_.visible = true;
    state_.insert_allowed = true;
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
    state_.insert_allowed = false;
    state_.typing_offered = false;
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

struct Panel::Insertion {
    std::string text;
    std::function<void(Status)> done;
    std::string app;     // the application summoned from
    std::string window;  // its captured window; empty when none was captured
    platform::AppChords chords;
    platform::ClipboardContents saved;
    bool pasted = false;
    int requests = 0;  // for the text, since the paste chord
    bool given_back = false;
    bool finished = false;
};

void Panel::insert(std::string text, std::function<void(Status)> done) {
    if (inserting_) return done(insertion_failure("Another insertion is under way"));
    // An answer belongs to the capture the panel shows: once hidden (or once
    // inserted), a late or repeated call must not paste into whatever is in front.
    {
        std::lock_guard visible(state_.visible_lock);
        if (!state_.visible || !state_.insert_allowed)
            return done(insertion_failure("Text can only be inserted while the panel shows, once per summon"));
        state_.insert_allowed = false;
    }
    std::optional<std::string> previous;
    std::string previous_window;
    {
        std::lock_guard g(state_.previous_app_lock);
        previous = state_.previous_app;
        if (state_.last_capture) previous_window = state_.last_capture->window_id;
        // The answer stays in the panel: the panel is not hidden for it.
        if (state_.last_capture && state_.last_capture->is_password_field)
            return done(insertion_failure(platform::kPasswordFieldsLeftAlone));
    }
    // Without an application to go back to, the paste would land in the panel
    // itself: nothing is touched and the answer stays where it is.
    if (!recorded(previous)) return done(insertion_failure("There is no application to insert the text into"));
    platform::AppChords chords = platform::chords_for(*previous, user_chords());
    // Which program runs in the terminal, and whether it asked for bracketed
    // paste, cannot be seen from here: pasted, each line break would be Enter.
    if (chords.terminal && text.find_first_of("\r\n") != std::string::npos)
        return done(insertion_failure(std::string(kTerminalRefusal) + *previous +
                                      ": the answer has several lines, and a terminal takes each line break as Enter"));
    if (chords.type_instead) {
        if (!desktop_.keyboard.can_type()) return done(insertion_failure(std::string(platform::kTypingUnavailable)));
        if (Status s = hide(HideReason::Insert); !s) return done(s);
        return start_typing(std::move(text), *previous, std::move(previous_window), std::move(done));
    }

    if (Status s = hide(HideReason::Insert); !s) return done(s);

    auto job = std::make_shared<Insertion>();
    job->text = std::move(text);
    job->done = std::move(done);
    job->app = *previous;
    job->window = std::move(previous_window);
    job->chords = std::move(chords);
    inserting_ = true;
    desktop_.clock.after(50ms, [this, job] { insert_after_hide(job); });
}

void Panel::insert_after_hide(std::shared_ptr<Insertion> job) {
    const platform::Selection from = job->chords.paste_from;
    desktop_.clipboard.save(from, [this, job, from](platform::ClipboardContents saved) {
        job->saved = std::move(saved);
        Status wrote = desktop_.clipboard.write_text(from, job->text, [this, job] {
            // Taken before the paste (a clipboard manager) does not count.
            if (!job->pasted || job->given_back) return;
            const int seen = ++job->requests;
            desktop_.clock.after(kQuietAfterRequest, [this, job, seen] {
                if (job->requests == seen) served(job);
            });
        });
        if (!wrote) return finish(job, insertion_failure(wrote.error()));
        desktop_.clock.after(100ms, [this, job] {
            Status s = job->window.empty() ? platform::restore_focus(desktop_, job->app)
                                           : desktop_.activator.activate_window(job->window, job->app);
            if (!s) {
                give_back(job);
                return finish(job, insertion_failure(s.error()));
            }
            when_focused(job->app, job->window, kFocusChecks, 0, [this, job](bool focused) {
                if (focused) return paste(job);
                give_back(job);
                finish(job, insertion_failure("The window of " + job->app +
                                              " did not take the focus back; nothing was pasted"));
            });
        });
    });
}

void Panel::when_focused(std::string app, std::string window, int checks_left, int steady,
                         std::function<void(bool)> then) {
    steady = target_has_focus(app, window) ? steady + 1 : 0;
    if (steady >= kSteadyChecks) return then(true);
    if (checks_left <= 0) return then(false);
    desktop_.clock.after(kFocusPoll, [this, app = std::move(app), window = std::move(window), checks_left, steady,
                                      then = std::move(then)]() mutable {
        when_focused(std::move(app), std::move(window), checks_left - 1, steady, std::move(then));
    });
}

void Panel::paste(std::shared_ptr<Insertion> job) {
    job->pasted = true;
    // On failure the text stays on the clipboard, where the user can still paste it.
    if (Status s = desktop_.keyboard.post_chord(job->chords.paste); !s)
        return finish(job, insertion_failure("Native paste failed: " + s.error()));
    desktop_.clock.after(kFirstRequestWait, [this, job] {
        if (job->requests > 0) return;
        // The chord did not paste there (the application takes another one):
        // nothing arrived, and the caller keeps the text.
        give_back(job);
        offer_typing(job);
        finish(job, insertion_failure(job->app + " did not ask for the text after " +
                                      platform::to_string(job->chords.paste) + "; nothing was pasted"));
    });
    desktop_.clock.after(kServeLimit, [this, job] { served(job); });
}

// The application took no paste: the panel comes back where it was, and its
// page offers to type the answer there instead. Where nothing can type, the
// answer goes to the clipboard as for any failed insert.
void Panel::offer_typing(const std::shared_ptr<Insertion>& job) {
    if (!desktop_.keyboard.can_type()) return;
    std::optional<platform::Rect> anchor;
    {
        std::lock_guard g(state_.previous_app_lock);
        if (!state_.last_capture || state_.last_capture->app_name != job->app) return;
        anchor = state_.last_capture->anchor;
    }
    std::lock_guard visible(state_.visible_lock);
    if (state_.visible) return;
    if (Status s = window_.show(); !s) return report("Failed to show window: ", s);
    if (!anchor || !window_.place(*anchor)) report("Failed to center window: ", window_.center());
    report("Failed to focus window: ", window_.focus());
    state_.visible = true;
    state_.typing_offered = true;
    untaken_text_ = job->text;
    report("Failed to emit paste_not_taken event: ", window_.emit(kPasteNotTakenEvent, Json{{"name", job->app}}));
}

void Panel::served(const std::shared_ptr<Insertion>& job) {
    give_back(job);
    finish(job, {});
}

void Panel::give_back(const std::shared_ptr<Insertion>& job) {
    if (job->given_back) return;
    job->given_back = true;
    report("Failed to restore the clipboard: ", desktop_.clipboard.restore(job->chords.paste_from, job->saved));
}

void Panel::finish(const std::shared_ptr<Insertion>& job, Status status) {
    if (job->finished) return;
    job->finished = true;
    inserting_ = false;
    auto done = std::move(job->done);
    done(std::move(status));
}

}  // namespace orvik
