// A desktop in memory behind every seam: applications, on-screen windows, an
// accessibility tree, a clipboard, a pointer, a key log and recorded waits.
// Each service can be scripted to fail; every call is counted and journaled.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop.hpp"
#include "support/journal.hpp"

namespace orvik::testing {

class SimDesktop;

class SimElement final : public platform::Element {
public:
    explicit SimElement(SimDesktop& desktop, std::string label = {}) : label(std::move(label)), desktop_(desktop) {}

    std::string label;  // for messages only

    std::optional<platform::AxValue> attribute(std::string_view name) override;
    std::optional<platform::AxValue> parameterized_attribute(std::string_view name,
                                                             const platform::AxValue& parameter) override;
    std::optional<bool> is_attribute_settable(std::string_view name) override;
    Status set_attribute(std::string_view name, const platform::AxValue& value) override;

    // Builders for tests.
    SimElement& with(std::string_view name, platform::AxValue value);
    SimElement& settable(std::string_view name) {
        settable_.insert(std::string(name));
        return *this;
    }

    std::map<std::string, platform::AxValue, std::less<>> attributes;
    // Answers of parameterised attributes by name; the parameter is recorded.
    std::map<std::string, platform::AxValue, std::less<>> parameterized;
    std::vector<platform::AxValue> parameters_seen;
    std::set<std::string, std::less<>> settable_query_fails;
    std::vector<std::pair<std::string, platform::AxValue>> set_calls;
    std::set<std::string, std::less<>> attributes_read;

private:
    SimDesktop& desktop_;
    std::set<std::string, std::less<>> settable_;
};

using SimElementRef = std::shared_ptr<SimElement>;

struct SimApp {
    std::int32_t pid = 0;
    std::string name;
    // nullptr: the application element cannot be made.
    SimElementRef element;
    // What Copy puts on the clipboard while this app is in front; nullopt:
    // nothing is selected and Copy leaves the clipboard alone.
    std::optional<std::string> selection;
};

class SimDesktop final : public platform::WindowList,
                         public platform::Workspace,
                         public platform::Accessibility,
                         public platform::Pointer,
                         public platform::Keyboard,
                         public platform::Clipboard,
                         public platform::ProcessRunner,
                         public platform::AppActivator,
                         public platform::PermissionService,
                         public platform::Clock {
public:
    SimDesktop() = default;
    explicit SimDesktop(Journal& journal) : journal_(&journal) {}
    SimDesktop(const SimDesktop&) = delete;

    platform::Desktop desktop();

    // Builders.
    SimElementRef element(std::string label = {});
    // Adds a running application with an accessibility element.
    SimApp& add_app(std::int32_t pid, std::string name);
    SimApp* app_named(std::string_view name);
    SimApp* app_with_pid(std::int32_t pid);
    // Adds an on-screen window behind the ones already there.
    void add_window(std::int32_t pid, platform::Rect bounds, std::int64_t number, std::string owner_name);
    void bring_to_front(std::int32_t pid);

    // platform::WindowList
    std::vector<platform::WindowEntry> on_screen_windows() override;
    // platform::Workspace
    std::optional<platform::FrontmostApp> frontmost_application() override;
    bool runs_terminal(std::int32_t pid) override { return terminal_pids.count(pid) > 0; }
    // platform::Accessibility
    platform::ElementRef application(std::int32_t pid) override;
    platform::ElementRef system_wide() override;
    // platform::Pointer
    std::optional<platform::Point> location() override;
    // platform::Keyboard: a chord on "c" copies, on "v" pastes the clipboard,
    // on "Insert" pastes the primary selection (the clipboard in "Emacs").
    Status post_chord(const platform::KeyChord& chord) override;
    // Counts down `held_checks`: the user lets go after that many checks.
    bool keys_held() override;
    int held_checks = 0;
    // Typing: the characters go to the app in front (`typed`), journaled as "type U+XXXX".
    bool can_type() override { return typing_available; }
    Result<platform::Keystroke> type_character(char32_t c) override;
    void end_typing() override;
    bool typing_available = true;
    // Runs before each character is typed (the user moving elsewhere, say).
    std::function<void(std::size_t typed_so_far)> before_typing;
    struct Typed {
        std::string app;
        std::u32string text;
    };
    std::vector<Typed> typed;
    int typing_ends = 0;
    // The characters the active layout makes; unset: every one. Another is
    // first given a spare key ("map U+XXXX"), which presses nothing and answers
    // `mapping_settles`; the app takes the mapping only that long later on the
    // timeline, and a press before then is read with the old mapping and lost
    // ("lost U+XXXX"). Typing's end empties the spare keys.
    std::optional<std::u32string> layout;
    std::chrono::milliseconds mapping_settles{30};
    std::map<char32_t, std::chrono::milliseconds> mapped_at;
    // platform::Clipboard: callbacks run at once.
    void save(platform::Selection selection, SaveDone done) override;
    Status restore(platform::Selection selection, const platform::ClipboardContents& contents) override;
    void read_text(platform::Selection selection, TextDone done) override;
    Status write_text(platform::Selection selection, std::string_view text, std::function<void()> on_served) override;
    std::optional<platform::SelectionOwner> owner(platform::Selection selection) override;
    // platform::ProcessRunner
    Result<platform::ProcessOutput> run(const platform::ProcessRequest& request) override;
    // platform::AppActivator
    Status activate(std::string_view name) override;
    Status activate_window(std::string_view window_id, std::string_view name) override;
    // platform::PermissionService
    bool accessibility_trusted(bool prompt) override;
    bool screen_capture_allowed() override;
    void open_privacy_pane(platform::PrivacyPane pane) override;
    // platform::Clock
    void sleep_for(std::chrono::milliseconds duration) override;
    // Journaled as "sleep N"; runs `fn` at once, or on the timeline when it is on.
    void after(std::chrono::milliseconds delay, std::function<void()> fn) override;

    // A timeline for timers: `after` queues them and `advance` runs those due,
    // in time order, as the clock moves.
    bool timeline = false;
    std::chrono::milliseconds now{0};
    void advance(std::chrono::milliseconds by);
    // When set, a paste asks for the text at each of these delays after the
    // chord (on the timeline) instead of once at the chord.
    std::vector<std::chrono::milliseconds> paste_requests;
    // What each of those requests got.
    std::vector<std::string> requested;

    // The desktop's state.
    std::vector<SimApp> apps;
    std::vector<platform::WindowEntry> windows;  // front to back
    std::optional<platform::FrontmostApp> frontmost;
    // Processes holding a pseudo-terminal master.
    std::set<std::int32_t> terminal_pids;
    // Overrides the frontmost app's name as the workspace reports it.
    std::optional<std::optional<std::string>> frontmost_name_override;
    SimElementRef system_wide_element;
    std::optional<platform::Point> pointer;
    // The clipboard: its text, and the other formats it holds beside it.
    std::string clipboard;
    std::vector<platform::ClipboardTarget> clipboard_formats;
    std::optional<platform::SelectionOwner> clipboard_owner;
    // The primary selection and its owner.
    std::string primary;
    std::optional<platform::SelectionOwner> primary_owner;
    // Called (then kept) at each paste of a text we wrote.
    std::function<void()> on_served[2];
    // Runs when the chord is posted, before it has its effect (another
    // window snatching the focus, say).
    std::function<void(const platform::KeyChord&)> before_chord;
    // Runs before each focus check of the workspace.
    std::function<void()> on_frontmost_query;

    // Scripted failures (the text the seam answers).
    // The text reads (1-based) that fail, with their text.
    std::map<int, std::string> clipboard_read_failures;
    std::optional<std::string> clipboard_write_failure;
    std::optional<std::string> clipboard_restore_failure;
    std::optional<std::string> copy_failure;
    std::optional<std::string> paste_failure;
    std::map<std::string, std::string, std::less<>> activation_failures;

    // Permissions.
    bool accessibility_granted = true;
    bool screen_recording_granted = false;
    int system_prompts = 0;
    std::vector<platform::PrivacyPane> panes_opened;

    // External programs: handlers by program name; others cannot be started.
    std::map<std::string, std::function<Result<platform::ProcessOutput>(const platform::ProcessRequest&)>> programs;
    std::vector<platform::ProcessRequest> processes_run;

    // What happened.
    std::vector<std::chrono::milliseconds> sleeps;
    std::vector<std::string> activations;
    // The clipboard's text at each paste, with the app in front.
    struct Paste {
        std::string app;
        std::string text;
        std::string chord;
    };
    std::vector<Paste> pastes;
    int copies = 0;
    int clipboard_reads = 0;
    std::vector<std::string> clipboard_writes;
    int restores = 0;
    // Every seam call, element calls included.
    long calls = 0;

    void note(std::string entry);

private:
    Journal own_journal_;
    Journal* journal_ = &own_journal_;
    std::multimap<std::chrono::milliseconds, std::function<void()>> timers_;

public:
    Journal& journal() { return *journal_; }
};

}  // namespace orvik::testing
