/*
 * Implements every platform seam of the simulated desktop over public fields that tests set and
 * inspect. Each seam call, element calls included, adds one to `calls`, and most add a journal
 * line through `note`. Copy and paste chords move text between the frontmost app's selection, the
 * clipboard and the primary selection; a clipboard write registers a served callback that later
 * pastes fire. `after` runs its job at once, or queues it on a timeline that `advance` drains in
 * time order.
 */
#include "support/sim_desktop.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace orvik::testing {

using platform::AxValue;

// The read is counted and recorded in attributes_read even when the attribute is absent; the
// answer is a copy of the stored value.
std::optional<AxValue> SimElement::attribute(std::string_view name) {
    ++desktop_.calls;
    attributes_read.insert(std::string(name));
    auto it = attributes.find(name);
    if (it == attributes.end()) return std::nullopt;
    return it->second;
}

// The parameter is recorded whatever the name, and the answer does not depend on it.
std::optional<AxValue> SimElement::parameterized_attribute(std::string_view name, const AxValue& parameter) {
    ++desktop_.calls;
    parameters_seen.push_back(parameter);
    auto it = parameterized.find(name);
    if (it == parameterized.end()) return std::nullopt;
    return it->second;
}

// A name in settable_query_fails answers nullopt ahead of any settable mark; otherwise true only
// for names marked through settable().
std::optional<bool> SimElement::is_attribute_settable(std::string_view name) {
    ++desktop_.calls;
    if (settable_query_fails.count(name)) return std::nullopt;
    return settable_.count(std::string(name)) > 0;
}

// Never fails; the value is stored, so later reads of the attribute see it.
Status SimElement::set_attribute(std::string_view name, const AxValue& value) {
    ++desktop_.calls;
    set_calls.emplace_back(std::string(name), value);
    attributes[std::string(name)] = value;
    return {};
}

// Builder only: neither counted nor recorded in set_calls.
SimElement& SimElement::with(std::string_view name, AxValue value) {
    attributes[std::string(name)] = std::move(value);
    return *this;
}

platform::Desktop SimDesktop::desktop() {
    // One object serves all ten seams, so their calls share one counter, one journal and one
    // state.
    return platform::Desktop{*this, *this, *this, *this, *this, *this, *this, *this, *this, *this};
}

void SimDesktop::note(std::string entry) { journal_->add(std::move(entry)); }

// The element keeps a reference to this desktop so its calls count here.
SimElementRef SimDesktop::element(std::string label) { return std::make_shared<SimElement>(*this, std::move(label)); }

SimApp& SimDesktop::add_app(std::int32_t pid, std::string name) {
    // Answers a reference into `apps`; adding another app may reallocate the vector and invalidate
    // it. The app starts with no selection.
    apps.push_back(SimApp{pid, name, element(name), std::nullopt});
    return apps.back();
}

SimApp* SimDesktop::app_named(std::string_view name) {
    // The first app with that name, or nullptr.
    for (SimApp& a : apps)
        if (a.name == name) return &a;
    return nullptr;
}

SimApp* SimDesktop::app_with_pid(std::int32_t pid) {
    for (SimApp& a : apps)
        if (a.pid == pid) return &a;
    return nullptr;
}

void SimDesktop::add_window(std::int32_t pid, platform::Rect bounds, std::int64_t number, std::string owner_name) {
    // Appended at the back, which is behind every window already listed.
    windows.push_back({std::int64_t{pid}, bounds, std::move(owner_name), number});
}

void SimDesktop::bring_to_front(std::int32_t pid) {
    SimApp* app = app_with_pid(pid);
    // An unknown pid still becomes frontmost, with no name.
    frontmost = platform::FrontmostApp{pid, app ? std::optional<std::string>(app->name) : std::nullopt, {}};
    // Moves the pid's windows to the front, keeping their order; e.g. [70 (pid 7), 99 (pid 42)]
    // with pid 42 becomes [99, 70] and window_id "99". With no window for the pid, window_id stays
    // empty.
    std::stable_partition(windows.begin(), windows.end(), [pid](const platform::WindowEntry& w) {
        auto* p = std::get_if<std::int64_t>(&w.owner_pid);
        return p && *p == pid;
    });
    // Its top window takes the focus.
    if (!windows.empty())
        if (auto* p = std::get_if<std::int64_t>(&windows.front().owner_pid); p && *p == pid)
            if (auto* n = std::get_if<std::int64_t>(&windows.front().number)) frontmost->window_id = std::to_string(*n);
}

std::vector<platform::WindowEntry> SimDesktop::on_screen_windows() {
    ++calls;
    return windows;
}

std::optional<platform::FrontmostApp> SimDesktop::frontmost_application() {
    ++calls;
    // The hook runs before the answer is read, so it can change what this very query reports.
    if (on_frontmost_query) on_frontmost_query();
    if (!frontmost) return std::nullopt;
    platform::FrontmostApp f = *frontmost;
    // The override replaces the name, with nullopt too.
    if (frontmost_name_override) f.name = *frontmost_name_override;
    return f;
}

platform::ElementRef SimDesktop::application(std::int32_t pid) {
    ++calls;
    SimApp* app = app_with_pid(pid);
    // nullptr both for an unknown pid and for an app whose element is null.
    return app ? app->element : nullptr;
}

platform::ElementRef SimDesktop::system_wide() {
    ++calls;
    return system_wide_element;
}

std::optional<platform::Point> SimDesktop::location() {
    ++calls;
    return pointer;
}

namespace {

const char* selection_name(platform::Selection s) { return s == platform::Selection::Primary ? "primary" : "clipboard"; }

}  // namespace

Status SimDesktop::post_chord(const platform::KeyChord& chord) {
    ++calls;
    // The chord is journaled and the hook runs before any scripted failure, so a failing chord
    // still shows in the log.
    note("keys " + platform::to_string(chord));
    if (before_chord) before_chord(chord);
    // Only the key decides: "c" copies and every other key pastes; modifiers are not looked at.
    const bool copy = chord.key == "c";
    if (copy && copy_failure) return error(*copy_failure);
    if (!copy && paste_failure) return error(*paste_failure);
    SimApp* app = frontmost ? app_with_pid(frontmost->pid) : nullptr;
    if (copy) {
        ++copies;
        // A copy with no app in front or nothing selected still counts but leaves the clipboard
        // and its owner alone.
        if (app && app->selection) {
            clipboard = *app->selection;
            clipboard_formats.clear();
            clipboard_owner = platform::SelectionOwner{app->pid, app->name};
        }
        return {};
    }
    // Shift+Insert reads the primary selection, as in xterm, except in Emacs, whose yank reads the clipboard.
    const bool from_primary = chord.key == "Insert" && !(app && app->name == "Emacs");
    // The recorded text is what the source holds at the chord, before any later request.
    pastes.push_back({app ? app->name : std::string(), from_primary ? primary : clipboard, platform::to_string(chord)});
    // Index into on_served: 0 the clipboard, 1 the primary selection.
    const int which = from_primary ? 1 : 0;
    if (paste_requests.empty()) {
        // A copy: the callback may give the selection back, which drops the original.
        if (auto served = on_served[which]) served();
        return {};
    }
    // Each delay goes through `after`, which journals a sleep; on the timeline the text and
    // callback are read when the request falls due, so a restore in between changes what is
    // requested and stops the callback.
    for (auto at : paste_requests)
        after(at, [this, which] {
            requested.push_back(which ? primary : clipboard);
            if (auto served = on_served[which]) served();
        });
    return {};
}

Result<platform::Keystroke> SimDesktop::type_character(char32_t c) {
    ++calls;
    std::size_t so_far = 0;
    // Counts characters typed into every app so far, which before_typing receives.
    for (const Typed& t : typed) so_far += t.text.size();
    if (before_typing) before_typing(so_far);
    // E.g. é (0xE9) becomes "U+00E9".
    const std::string code = fmt::format("U+{:04X}", static_cast<unsigned>(c));
    // A character outside the layout is first only mapped: nothing is typed and the keystroke
    // answers the settle time. With settles at 30 and the mapping made at 0, a press at 10 is lost
    // and one at 30 is typed; `now` moves only through advance, so without it every retry is lost.
    if (layout && layout->find(c) == std::u32string::npos) {
        auto lent = mapped_at.find(c);
        if (lent == mapped_at.end()) {
            mapped_at[c] = now;
            note("map " + code);
            return platform::Keystroke{mapping_settles};
        }
        if (now - lent->second < mapping_settles) {
            note("lost " + code);
            return platform::Keystroke{};
        }
    }
    SimApp* app = frontmost ? app_with_pid(frontmost->pid) : nullptr;
    const std::string name = app ? app->name : std::string();
    // Characters to the same app extend its run; a change of app starts a new entry.
    if (typed.empty() || typed.back().app != name) typed.push_back({name, {}});
    typed.back().text.push_back(c);
    note(c == '\n' ? std::string("type Return") : "type " + code);
    return platform::Keystroke{};
}

void SimDesktop::end_typing() {
    ++calls;
    ++typing_ends;
    // The spare keys are forgotten, so the next typing must map its characters again.
    mapped_at.clear();
    note("end typing");
}

bool SimDesktop::keys_held() {
    ++calls;
    // Answers true held_checks times, then false; zero or less is false at once.
    if (held_checks <= 0) return false;
    --held_checks;
    return true;
}

void SimDesktop::save(platform::Selection selection, SaveDone done) {
    ++calls;
    note(fmt::format("{}.save", selection_name(selection)));
    platform::ClipboardContents c;
    // The primary selection reports its text only while owned; the clipboard reports when it has
    // an owner, text or other formats, text first and then the formats; otherwise the contents are
    // empty.
    if (selection == platform::Selection::Primary) {
        if (primary_owner) c.targets.push_back({"UTF8_STRING", "UTF8_STRING", 8, primary});
    } else if (clipboard_owner || !clipboard.empty() || !clipboard_formats.empty()) {
        c.targets.push_back({"UTF8_STRING", "UTF8_STRING", 8, clipboard});
        c.targets.insert(c.targets.end(), clipboard_formats.begin(), clipboard_formats.end());
    }
    done(std::move(c));
}

Status SimDesktop::restore(platform::Selection selection, const platform::ClipboardContents& contents) {
    ++calls;
    ++restores;
    const std::string text = platform::text_of(contents);
    note(fmt::format("{}.restore {}", selection_name(selection), text));
    // The failure comes after counting and journaling but before any state changes.
    if (clipboard_restore_failure) return error(*clipboard_restore_failure);
    // Dropping the served callback means later pastes no longer fire it.
    on_served[selection == platform::Selection::Primary ? 1 : 0] = nullptr;
    const platform::SelectionOwner us{1, "OrvikAI"};
    if (selection == platform::Selection::Primary) {
        primary = text;
        // Empty contents leave the selection with no owner; any target makes this app the owner.
        primary_owner = contents.targets.empty() ? std::nullopt : std::optional(us);
        return {};
    }
    clipboard = text;
    clipboard_formats.clear();
    for (const auto& t : contents.targets)
        if (!platform::is_text_target(t.name)) clipboard_formats.push_back(t);
    clipboard_owner = contents.targets.empty() ? std::nullopt : std::optional(us);
    return {};
}

void SimDesktop::read_text(platform::Selection selection, TextDone done) {
    ++calls;
    note(fmt::format("{}.read", selection_name(selection)));
    // Primary reads do not count in clipboard_reads, so a key of 2 in clipboard_read_failures
    // fails the second clipboard read only.
    if (selection == platform::Selection::Primary) return done(primary);
    ++clipboard_reads;
    if (auto it = clipboard_read_failures.find(clipboard_reads); it != clipboard_read_failures.end())
        return done(error(it->second));
    done(clipboard);
}

Status SimDesktop::write_text(platform::Selection selection, std::string_view text, std::function<void()> served) {
    ++calls;
    note(fmt::format("{}.write {}", selection_name(selection), text));
    // On failure nothing is stored, not even the served callback.
    if (clipboard_write_failure) return error(*clipboard_write_failure);
    const platform::SelectionOwner us{1, "OrvikAI"};
    on_served[selection == platform::Selection::Primary ? 1 : 0] = std::move(served);
    if (selection == platform::Selection::Primary) {
        primary = std::string(text);
        primary_owner = us;
        return {};
    }
    clipboard = std::string(text);
    clipboard_formats.clear();
    clipboard_owner = us;
    // Only clipboard writes are recorded here, not primary ones.
    clipboard_writes.push_back(clipboard);
    return {};
}

std::optional<platform::SelectionOwner> SimDesktop::owner(platform::Selection selection) {
    ++calls;
    return selection == platform::Selection::Primary ? primary_owner : clipboard_owner;
}

Result<platform::ProcessOutput> SimDesktop::run(const platform::ProcessRequest& request) {
    ++calls;
    note("run " + request.program);
    // The request is recorded even for a program with no handler.
    processes_run.push_back(request);
    auto it = programs.find(request.program);
    if (it == programs.end()) return error("No such file or directory");
    return it->second(request);
}

Status SimDesktop::activate(std::string_view name) {
    ++calls;
    note(fmt::format("activate {}", name));
    // The activation is recorded before the scripted failure, which is looked up by name before
    // checking whether the app runs.
    activations.emplace_back(name);
    if (auto it = activation_failures.find(name); it != activation_failures.end()) return error(it->second);
    SimApp* app = app_named(name);
    if (!app) return error(fmt::format("Failed to activate app {}: application isn't running", name));
    bring_to_front(app->pid);
    return {};
}

Status SimDesktop::activate_window(std::string_view window_id, std::string_view name) {
    ++calls;
    note(fmt::format("activate window {}", window_id));
    activations.emplace_back(name);
    if (auto it = activation_failures.find(name); it != activation_failures.end()) return error(it->second);
    // Windows are matched by number written in decimal against the id.
    auto at = std::find_if(windows.begin(), windows.end(), [&](const platform::WindowEntry& w) {
        auto* n = std::get_if<std::int64_t>(&w.number);
        return n && std::to_string(*n) == window_id;
    });
    if (at == windows.end()) return error(fmt::format("Failed to activate app {}: the window is gone", name));
    // std::get throws std::bad_variant_access if the owner pid is not held as an integer.
    const std::int64_t pid = std::get<std::int64_t>(at->owner_pid);
    // Moves just that window to the front; the others keep their order.
    std::rotate(windows.begin(), at, at + 1);
    SimApp* app = app_with_pid(static_cast<std::int32_t>(pid));
    frontmost = platform::FrontmostApp{static_cast<std::int32_t>(pid),
                                       app ? std::optional<std::string>(app->name) : std::nullopt, std::string(window_id)};
    return {};
}

bool SimDesktop::accessibility_trusted(bool prompt) {
    ++calls;
    note(prompt ? "accessibility_trusted(prompt)" : "accessibility_trusted");
    // A prompt is counted only when it asks and access is not yet granted.
    if (prompt && !accessibility_granted) ++system_prompts;
    return accessibility_granted;
}

bool SimDesktop::screen_capture_allowed() {
    ++calls;
    note("screen_capture_allowed");
    return screen_recording_granted;
}

void SimDesktop::open_privacy_pane(platform::PrivacyPane pane) {
    ++calls;
    note(pane == platform::PrivacyPane::Accessibility ? "open pane accessibility" : "open pane screen recording");
    panes_opened.push_back(pane);
}

void SimDesktop::sleep_for(std::chrono::milliseconds duration) {
    ++calls;
    // Only records the wait; the simulated clock does not move.
    note(fmt::format("sleep {}", duration.count()));
    sleeps.push_back(duration);
}

void SimDesktop::after(std::chrono::milliseconds delay, std::function<void()> fn) {
    sleep_for(delay);
    // Without the timeline the job runs inside this call; equal due times keep insertion order in
    // the multimap.
    if (!timeline) return fn();
    timers_.emplace(now + delay, std::move(fn));
}

void SimDesktop::advance(std::chrono::milliseconds by) {
    const auto until = now + by;
    // The clock stands at each timer's time while it runs, so timers it adds count from there and
    // run too if due in time; e.g. from 0, timers at 10 and 40 with advance(30) run only the
    // first, and `now` ends at 30.
    while (!timers_.empty() && timers_.begin()->first <= until) {
        auto due = timers_.begin();
        now = due->first;
        auto fn = std::move(due->second);
        timers_.erase(due);
        fn();
    }
    now = until;
}

}  // namespace orvik::testing
