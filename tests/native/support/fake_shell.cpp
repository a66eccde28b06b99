/*
 * Provides fake window, store and application objects for shell tests. Most operations first
 * append a line to a journal shared with their owner, then fail with the text set in failures
 * under that operation's name, or else update public fields the test reads. Because the journal
 * line comes first, a failed call is still recorded, while its fields stay unchanged. The app owns
 * windows by label, hands out stores shared by file name, and refuses shortcuts listed as held
 * elsewhere.
 */
#include "support/fake_shell.hpp"

#include "shell/shortcut_text.hpp"

#include <fmt/format.h>

namespace orvik::testing {

// Returns the failure text set for op, or nullopt when that operation should succeed.
std::optional<std::string> Failures::of(const std::string& op) const {
    auto it = texts_.find(op);
    if (it == texts_.end()) return std::nullopt;
    return it->second;
}

// Entries read label.op followed by detail, e.g. "main.set_size(800, 600)" for a window labelled
// main.
Status FakeWindow::step(const std::string& op, const std::string& detail) const {
    journal_.add(label_ + "." + op + detail);
    if (auto text = failures.of(op)) return error(*text);
    return {};
}

Status FakeWindow::show() {
    if (Status s = step("show"); !s) return s;
    visible = true;
    return {};
}

Status FakeWindow::hide() {
    if (Status s = step("hide"); !s) return s;
    // Hiding also drops focus.
    visible = false;
    focused = false;
    return {};
}

Status FakeWindow::close() {
    if (Status s = step("close"); !s) return s;
    closed = true;
    // Closing also hides the window.
    visible = false;
    return {};
}

Status FakeWindow::center() {
    if (Status s = step("center"); !s) return s;
    // Centring discards any explicit position and any kept bottom edge.
    centred = true;
    position.reset();
    kept_bottom.reset();
    return {};
}

Status FakeWindow::set_focus() {
    if (Status s = step("set_focus"); !s) return s;
    focused = true;
    return {};
}

Result<bool> FakeWindow::is_visible() const {
    // The failure is carried over as the Result's error.
    if (Status s = step("is_visible"); !s) return s.take_error();
    return visible;
}

Status FakeWindow::set_position(double x, double y) {
    if (Status s = step("set_position", fmt::format("({}, {})", x, y)); !s) return s;
    position = {x, y};
    // An explicit position ends centring and any kept bottom edge.
    centred = false;
    kept_bottom.reset();
    return {};
}

// Not journaled: it rides along with a placement.
Status FakeWindow::keep_bottom_edge(std::optional<double> bottom) {
    // It never fails and only records the value; center, set_position and start_dragging reset it.
    kept_bottom = bottom;
    return {};
}

Status FakeWindow::set_size(double width, double height) {
    if (Status s = step("set_size", fmt::format("({}, {})", width, height)); !s) return s;
    size = {width, height};
    return {};
}

Result<shell::PhysicalSize> FakeWindow::outer_size() const {
    if (Status s = step("outer_size"); !s) return s.take_error();
    return outer;
}

Result<std::optional<shell::Monitor>> FakeWindow::monitor_at(double x, double y) const {
    if (Status s = step("monitor_at"); !s) return s.take_error();
    for (const shell::Monitor& m : other_monitors) {
        // Monitors are given in physical pixels, and dividing by scale gives logical bounds; e.g.
        // x 1920, width 3840, scale 2 covers logical x from 960 up to 2880, half-open, so the
        // right edge belongs to the next monitor.
        const double left = m.x / m.scale, top = m.y / m.scale;
        if (x >= left && x < left + m.width / m.scale && y >= top && y < top + m.height / m.scale)
            return std::optional<shell::Monitor>(m);
    }
    // A point on none of other_monitors falls back to the monitor field.
    return monitor;
}

Status FakeWindow::set_content_protected(bool enabled) {
    if (Status s = step("set_content_protected", enabled ? "(true)" : "(false)"); !s) return s;
    content_protected = enabled;
    return {};
}

Status FakeWindow::set_visible_on_all_workspaces(bool enabled) {
    if (Status s = step("set_visible_on_all_workspaces", enabled ? "(true)" : "(false)"); !s) return s;
    on_all_workspaces = enabled;
    return {};
}

Status FakeWindow::set_always_on_top(bool enabled) {
    if (Status s = step("set_always_on_top", enabled ? "(true)" : "(false)"); !s) return s;
    on_top = enabled;
    return {};
}

Status FakeWindow::start_dragging() {
    if (Status s = step("start_dragging"); !s) return s;
    // Counts drags; a drag also ends any kept bottom edge.
    ++drags;
    kept_bottom.reset();
    return {};
}

Result<std::optional<Json>> FakeStore::get(std::string_view key) {
    journal_.add(fmt::format("store.get {}", key));
    // get and set fail by operation name using this store's own failures.
    if (auto text = failures.of("get")) return error(*text);
    auto it = values.find(key);
    if (it == values.end()) return std::optional<Json>();
    return std::optional<Json>(*it);
}

Status FakeStore::set(std::string_view key, Json value) {
    // The value is journaled as dump text before the failure check, so a refused set is still
    // recorded.
    journal_.add(fmt::format("store.set {} {}", key, value.dump()));
    if (auto text = failures.of("set")) return error(*text);
    values[std::string(key)] = std::move(value);
    return {};
}

Status FakeStore::save() {
    journal_.add("store.save");
    if (auto text = failures.of("save")) return error(*text);
    // saves counts only successful saves.
    ++saves;
    return {};
}

FakeWindow& FakeApp::add_window(const std::string& label) {
    auto& slot = windows_[label];
    // Replaces any window already registered under this label.
    slot = std::make_unique<FakeWindow>(label, journal_);
    return *slot;
}

void FakeApp::remove_window(const std::string& label) { windows_.erase(label); }

shell::Window* FakeApp::window(std::string_view label) {
    auto it = windows_.find(label);
    // nullptr for an unknown label.
    return it == windows_.end() ? nullptr : it->second.get();
}

Status FakeApp::emit(std::string_view event, const Json& payload) {
    journal_.add(fmt::format("emit {}", event));
    // A failure can target every emit or just one event, named as "emit <event>"; both checks come
    // after the journal line.
    if (auto text = failures.of("emit")) return error(*text);
    if (auto text = failures.of("emit " + std::string(event))) return error(*text);
    events.push_back({std::string(event), payload});
    return {};
}

Result<std::shared_ptr<shell::Store>> FakeApp::store(std::string_view file_name) {
    journal_.add(fmt::format("store {}", file_name));
    if (auto text = failures.of("store")) return error(*text);
    // Creates the store if needed, so the following find cannot miss.
    fake_store(std::string(file_name));
    // The caller and the app share the same FakeStore.
    return std::shared_ptr<shell::Store>(stores_.find(file_name)->second);
}

FakeStore& FakeApp::fake_store(const std::string& file_name) {
    auto& slot = stores_[file_name];
    // Created lazily, so repeated calls for one file name return the same store.
    if (!slot) slot = std::make_shared<FakeStore>(journal_);
    return *slot;
}

Status FakeApp::set_activation_policy(shell::ActivationPolicy policy) {
    journal_.add(policy == shell::ActivationPolicy::Accessory ? "set_activation_policy(accessory)"
                                                               : "set_activation_policy(regular)");
    if (auto text = failures.of("set_activation_policy")) return error(*text);
    activation_policy = policy;
    return {};
}

std::vector<std::string> FakeApp::event_names() const {
    std::vector<std::string> names;
    for (const Event& e : events) names.push_back(e.name);
    return names;
}

Status FakeApp::change_global_shortcut(const shell::Shortcut& shortcut) {
    // A shortcut listed in held_elsewhere is refused; a successful change is not journaled.
    if (held_elsewhere.count(shell::shortcut_text(shortcut)))
        return error("the shortcut " + shell::shortcut_text(shortcut) + " is already registered by another application");
    summon_grab = shortcut;
    return {};
}

Status FakeApp::set_extra_shortcut(std::string_view id, const shell::Shortcut& shortcut, std::function<void()> on_press) {
    if (held_elsewhere.count(shell::shortcut_text(shortcut)))
        return error("the shortcut " + shell::shortcut_text(shortcut) + " is already registered by another application");
    // The journal line comes after the conflict check, so a refused grab leaves no entry.
    journal_.add("grab " + std::string(id) + " " + shell::shortcut_text(shortcut));
    auto it = extra_grabs.find(id);
    // For an id that already exists only the keys change; the earlier callback stays and on_press
    // is dropped.
    if (it != extra_grabs.end()) it->second.keys = shortcut;
    else extra_grabs.emplace(std::string(id), Grab{shortcut, std::move(on_press)});
    return {};
}

void FakeApp::release_extra_shortcut(std::string_view id) {
    // Releasing an unknown id does nothing and writes no journal line.
    if (auto it = extra_grabs.find(id); it != extra_grabs.end()) {
        journal_.add("release " + std::string(id));
        extra_grabs.erase(it);
    }
}

}  // namespace orvik::testing
