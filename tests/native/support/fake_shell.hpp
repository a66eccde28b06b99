// A window shell in memory: windows by label, an event log, in-memory stores.
// Every operation can be scripted to fail with a text.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/store.hpp"
#include "shell/window.hpp"
#include "support/journal.hpp"

namespace orvik::testing {

// Scripted failures by operation name ("show", "emit", "get", ...).
class Failures {
public:
    void set(const std::string& op, std::string text) { texts_[op] = std::move(text); }
    void clear(const std::string& op) { texts_.erase(op); }
    // The failure text for `op`, if one is scripted.
    std::optional<std::string> of(const std::string& op) const;

private:
    std::map<std::string, std::string> texts_;
};

class FakeWindow final : public shell::Window {
public:
    FakeWindow(std::string label, Journal& journal) : label_(std::move(label)), journal_(journal) {}

    const std::string& label() const override { return label_; }
    Status show() override;
    Status hide() override;
    Status close() override;
    Status center() override;
    Status set_focus() override;
    Result<bool> is_visible() const override;
    Status set_position(double x, double y) override;
    Status set_size(double width, double height) override;
    Result<shell::PhysicalSize> outer_size() const override;
    Status keep_bottom_edge(std::optional<double> bottom) override;
    Result<std::optional<shell::Monitor>> monitor_at(double x, double y) const override;
    Status set_content_protected(bool enabled) override;
    Status set_visible_on_all_workspaces(bool enabled) override;
    Status set_always_on_top(bool enabled) override;
    Status start_dragging() override;
    std::chrono::steady_clock::time_point last_user_input() const override { return last_input; }

    Failures failures;
    // State the operations change or report.
    bool visible = false;
    bool focused = false;
    bool closed = false;
    bool centred = false;
    std::optional<std::pair<double, double>> position;
    std::optional<std::pair<double, double>> size;
    std::optional<double> kept_bottom;
    shell::PhysicalSize outer{550, 200};
    std::optional<shell::Monitor> monitor = shell::Monitor{0, 0, 1920, 1080, 1.0};
    // Further displays; a point on none of them is nearest `monitor`.
    std::vector<shell::Monitor> other_monitors;
    bool content_protected = false;
    bool on_all_workspaces = false;
    bool on_top = false;
    std::chrono::steady_clock::time_point last_input{};
    int drags = 0;

private:
    // Journals "label.op" and answers the scripted failure, if any.
    Status step(const std::string& op, const std::string& detail = {}) const;

    std::string label_;
    Journal& journal_;
};

class FakeStore final : public shell::Store {
public:
    explicit FakeStore(Journal& journal) : journal_(journal) {}
    Result<std::optional<Json>> get(std::string_view key) override;
    Status set(std::string_view key, Json value) override;
    Status save() override;

    Failures failures;
    Json values = Json::object();
    int saves = 0;

private:
    Journal& journal_;
};

class FakeApp final : public shell::AppHandle {
public:
    explicit FakeApp(Journal& journal) : journal_(journal) {}
    FakeApp() : owned_journal_(std::make_unique<Journal>()), journal_(*owned_journal_) {}

    FakeWindow& add_window(const std::string& label);
    void remove_window(const std::string& label);
    FakeWindow& at(const std::string& label) { return *windows_.at(label); }

    shell::Window* window(std::string_view label) override;
    Status emit(std::string_view event, const Json& payload) override;
    Result<std::shared_ptr<shell::Store>> store(std::string_view file_name) override;
    Status set_activation_policy(shell::ActivationPolicy policy) override;
    // Shortcuts as an X server grants them: keys in `held_elsewhere` (shortcut texts)
    // belong to another client.
    Status change_global_shortcut(const shell::Shortcut& shortcut) override;
    Status set_extra_shortcut(std::string_view id, const shell::Shortcut& shortcut,
                              std::function<void()> on_press) override;
    void release_extra_shortcut(std::string_view id) override;
    std::optional<shell::Shortcut> summon_grab;
    struct Grab {
        shell::Shortcut keys;
        std::function<void()> on_press;
    };
    std::map<std::string, Grab, std::less<>> extra_grabs;
    std::set<std::string> held_elsewhere;

    // The store behind a file name, made on first use.
    FakeStore& fake_store(const std::string& file_name);

    Journal& journal() { return journal_; }
    // "emit" fails every event; "emit <name>" only that one; "store" and
    // "set_activation_policy" as named.
    Failures failures;
    struct Event {
        std::string name;
        Json payload;
    };
    std::vector<Event> events;  // delivered events only
    std::vector<std::string> event_names() const;
    std::optional<shell::ActivationPolicy> activation_policy;

private:
    std::unique_ptr<Journal> owned_journal_;
    Journal& journal_;
    std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows_;
    std::map<std::string, std::shared_ptr<FakeStore>, std::less<>> stores_;
};

}  // namespace orvik::testing
