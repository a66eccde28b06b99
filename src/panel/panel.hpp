// The one owner of the prompt panel's state and of every transition of it:
// the summon shortcut, the hide paths (shortcut, `hide_window`, the window
// manager's close, insertion, focus loss) and insertion. Every entry point of
// the program is a one-line adapter onto this class, and the lock order of
// AppState (visible flag first, previous application second) lives here only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <memory>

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

// How the refusal to paste a multi-line answer into a terminal starts: the
// page knows it by this, puts the answer on the clipboard and says so rather
// than stepping aside.
inline constexpr std::string_view kTerminalRefusal = "Not pasted into ";

// Sent when the panel shows again because the application took no paste; its
// page offers to type the answer there instead (`type_instead`).
inline constexpr std::string_view kPasteNotTakenEvent = "paste_not_taken";
// Sent after the capture of a preset's shortcut: {"id", "mode"}.
inline constexpr std::string_view kRunPresetEvent = "run_preset";

class Panel {
public:
    Panel(platform::Desktop& desktop, PanelWindow& window) : desktop_(desktop), window_(window) {}
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Where the user's key chords come from (the settings store's entry).
    void set_user_chords(std::function<Json()> source) { user_chords_ = std::move(source); }
    // Where the user's choice to type into an application is kept (their key-chord file).
    void set_type_instead_recorder(std::function<Status(const std::string& app)> record) {
        record_type_instead_ = std::move(record);
    }

    // The summon shortcut: shows the panel next to what the user works on, or
    // hides it when it is shown. The capture may wait on the clipboard; the
    // panel shows when it ends, and presses meanwhile are ignored.
    void summon();
    // A preset's shortcut: captures as the summon shortcut does, shows the panel
    // and has its page run the preset at once (`run_preset`), replacing the
    // selection or, with `quick_question`, answering in the panel. Over a panel
    // already shown, the preset runs on what it shows.
    void run_preset(const std::string& id, bool quick_question);
    Status hide(HideReason reason);
    // Pastes `text` into the window the panel was summoned from, with every
    // format of the user's clipboard put back, and answers through `done`.
    // Every wait is a timer: the main loop runs on meanwhile. Nothing is
    // pasted unless that window has held the input focus; then the answer
    // is an error and the text stays where the caller has it. Only one
    // insertion per summon, and only while the panel shows that summon.
    void insert(std::string text, std::function<void(Status)> done);
    // After the application took no paste (the panel shows again, offering
    // this): keeps the choice to type into that application from now on, and
    // types the answer it did not take. Answers through `done`, as `insert`.
    void type_instead(std::function<void(Status)> done);
    // The panel's window lost the keyboard focus (not to a grab).
    void on_focus_lost();

    AppState& state() { return state_; }
    // What the last summon with Accessibility captured; nullopt before one.
    std::optional<platform::CaptureResult> last_capture();

private:
    Status hide_holding(HideReason reason, std::unique_lock<std::mutex>& visible);
    void show_captured(const platform::CaptureResult& captured);
    void show_without_accessibility();
    bool target_has_focus(const std::string& name, const std::string& window);
    Json user_chords();

    struct Insertion;
    void insert_after_hide(std::shared_ptr<Insertion> job);
    // Runs `then` once the target window has held the input focus for a while,
    // or `then(false)` when it never did.
    void when_focused(std::string app, std::string window, int checks_left, int steady,
                      std::function<void(bool)> then);
    void offer_typing(const std::shared_ptr<Insertion>& job);
    void paste(std::shared_ptr<Insertion> job);
    void served(const std::shared_ptr<Insertion>& job);
    void give_back(const std::shared_ptr<Insertion>& job);
    void finish(const std::shared_ptr<Insertion>& job, Status status);

    // Typing instead of pasting (typing.cpp).
    struct Typing;
    void start_typing(std::string text, std::string app, std::string window, std::function<void(Status)> done);
    void type_next(std::shared_ptr<Typing> job);
    void finish_typing(const std::shared_ptr<Typing>& job, Status status);

    platform::Desktop& desktop_;
    PanelWindow& window_;
    AppState state_;
    std::function<Json()> user_chords_;
    std::function<Status(const std::string&)> record_type_instead_;
    // The answer an application took no paste of, while the panel offers to type it.
    std::string untaken_text_;
    // Main-loop state: a capture or an insertion under way.
    bool capturing_ = false;
    bool inserting_ = false;
};

// The `app_focused` payload, members in the order the page expects.
Json app_focused_payload(const platform::CaptureResult& capture);

}  // namespace orvik
