#include "platform/capture.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>

#include "platform/key_chords.hpp"
#include "platform/utf8_text.hpp"
#include "platform/window_list_reader.hpp"

namespace orvik::platform {
namespace {

using namespace std::chrono_literals;

constexpr double kMinWindowSide = 50;
constexpr double kMaxAnchorWidth = 800;
constexpr double kMaxAnchorHeight = 300;
constexpr double kPointerShift = 75;
constexpr int kMaxFocusSteps = 5;
constexpr std::size_t kFocusedChildrenTested = 3;

constexpr std::array kEditableRoles{ax::kRoleTextArea,   ax::kRoleTextView,        ax::kRoleComboBox,
                                    ax::kRoleTextField,  ax::kRoleSearchField,     ax::kRoleSecureTextField,
                                    ax::kRoleEditableTextArea};
constexpr std::array kContainerRoles{ax::kRoleGroup, ax::kRoleWindow, ax::kRoleWebArea, ax::kRoleDocument,
                                     ax::kRoleScrollArea};

template <class T>
std::optional<T> attribute_as(Element& e, std::string_view name) {
    auto v = e.attribute(name);
    if (!v) return std::nullopt;
    if (auto* t = std::get_if<T>(&*v)) return *t;
    return std::nullopt;
}

std::optional<Rect> as_rect(const std::optional<AxValue>& v) {
    if (!v) return std::nullopt;
    if (auto* r = std::get_if<Rect>(&*v)) return *r;
    return std::nullopt;
}

ElementRef focused_element_of(Element& e) {
    auto f = attribute_as<ElementRef>(e, ax::kFocusedUIElement);
    return f ? *f : nullptr;
}

// The focused element as one capture sees it: each attribute is read from the
// application once (the selection and the input test ask for some of the same
// ones). A capture is a snapshot; it never outlives the summon that made it.
class CaptureSnapshot final : public Element {
public:
    explicit CaptureSnapshot(ElementRef inner) : inner_(std::move(inner)) {}
    std::optional<AxValue> attribute(std::string_view name) override {
        auto [it, fresh] = attributes_.try_emplace(std::string(name));
        if (fresh) it->second = inner_->attribute(name);
        return it->second;
    }
    std::optional<AxValue> parameterized_attribute(std::string_view name, const AxValue& parameter) override {
        return inner_->parameterized_attribute(name, parameter);
    }
    std::optional<bool> is_attribute_settable(std::string_view name) override {
        return inner_->is_attribute_settable(name);
    }
    Status set_attribute(std::string_view name, const AxValue& value) override {
        attributes_.clear();
        return inner_->set_attribute(name, value);
    }

private:
    ElementRef inner_;
    std::map<std::string, std::optional<AxValue>, std::less<>> attributes_;
};

bool usable_rect(const std::optional<Rect>& r) { return r && r->width > 1 && r->height > 1; }
bool at_origin(const Rect& r) { return r.x == 0 && r.y == 0; }

struct ChosenWindow {
    std::int32_t pid;
    std::string name;
    std::string id;
    std::optional<Rect> bounds;
};

std::optional<ChosenWindow> choose_window(Desktop& d) {
    std::vector<WindowEntry> windows = d.windows.on_screen_windows();
    std::optional<FrontmostApp> front = d.workspace.frontmost_application();
    if (!front) return std::nullopt;
    for (const WindowEntry& w : windows) {
        auto pid = read_number(w.owner_pid);
        if (!pid || *pid != front->pid) continue;
        auto bounds = read_rect(w.bounds);
        if (bounds && (bounds->width < kMinWindowSide || bounds->height < kMinWindowSide)) continue;
        std::string name = read_text(w.owner_name).value_or("");
        auto number = read_number(w.number);
        if (!number) continue;
        return ChosenWindow{front->pid, std::move(name), std::to_string(*number), bounds};
    }
    return std::nullopt;
}

// Some apps (browser engines, web-based desktop apps) build their accessibility
// tree only when an assistive client asks for it.
void prepare_application(const ElementRef& app) {
    if (!app) return;
    (void)app->set_attribute(ax::kEnhancedUserInterface, true);
    (void)app->set_attribute(ax::kManualAccessibility, true);
}

// The selected text is kept only when the focus is in an input; elsewhere
// the clipboard path gives it. So it is read once that is known: the read
// has no effect, and outside an input it would be one round trip for nothing.
std::optional<std::string> selected_text_of(const ElementRef& focused) {
    if (!focused) return std::nullopt;
    auto text = attribute_as<std::string>(*focused, ax::kSelectedText);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

bool is_password_field(const ElementRef& focused) {
    return focused && attribute_as<std::string>(*focused, ax::kRole) == std::string(ax::kRoleSecureTextField);
}

// The anchor from the focused element's selection, caret or frame, else the
// pointer. A password field gives its frame only: where its caret or selection
// ends tells the password's length.
// GTK 4.8 gives window coordinates where screen ones are asked for: a box
// that misses the application's window altogether is not where its text is.
bool on_window(const Rect& r, const std::optional<Rect>& window) {
    if (!window) return true;
    return r.x < window->x + window->width && window->x < r.x + r.width && r.y < window->y + window->height &&
           window->y < r.y + r.height;
}

std::optional<Rect> read_anchor(Desktop& d, const ElementRef& focused, const std::optional<Rect>& window) {
    if (!focused) return std::nullopt;
    std::optional<Rect> anchor;
    bool final = false;
    const bool password = is_password_field(focused);
    if (auto bounds = password ? std::nullopt : attribute_as<Rect>(*focused, ax::kSelectionBounds);
        usable_rect(bounds) && on_window(*bounds, window)) {
        anchor = bounds;
        final = !at_origin(*bounds);
    }
    auto accept = [&](const std::optional<Rect>& r) {
        if (usable_rect(r) && !at_origin(*r) && on_window(*r, window)) {
            anchor = r;
            final = true;
        }
    };
    if (!final && !password) {
        if (auto range = focused->attribute(ax::kSelectedTextRange)) {
            accept(as_rect(focused->parameterized_attribute(ax::kBoundsForRange, *range)));
        }
    }
    if (!final) accept(attribute_as<Rect>(*focused, ax::kFrame));
    if (!final) {
        auto mouse = d.pointer.location();
        anchor = mouse ? std::optional<Rect>(Rect{mouse->x, mouse->y, 0, 0}) : std::nullopt;
    }
    if (anchor && (anchor->height > kMaxAnchorHeight || anchor->width > kMaxAnchorWidth))
        anchor.reset();
    return anchor;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view v) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

bool any_editable(const std::optional<ElementList>& list, std::size_t limit) {
    if (!list) return false;
    std::size_t n = std::min(limit, list->size());
    for (std::size_t i = 0; i < n; ++i)
        if ((*list)[i] && is_editable_text_element(*(*list)[i])) return true;
    return false;
}

bool focus_is_in_input(ElementRef el) {
    if (!el) return false;
    for (int step = 0; step < kMaxFocusSteps; ++step) {
        ElementRef next = focused_element_of(*el);
        if (!next) break;
        el = std::move(next);
    }
    if (is_editable_text_element(*el)) return true;
    auto role = attribute_as<std::string>(*el, ax::kRole);
    if (!role || !contains(kContainerRoles, *role)) return false;
    // Only a focused child holds the caret: an input elsewhere among a page's
    // children says nothing about the text the user selected.
    return any_editable(attribute_as<ElementList>(*el, ax::kFocusedChildren), kFocusedChildrenTested);
}

// The selections of the clipboard seam (`Selection` here is the focused element's).
using Which = ::orvik::platform::Selection;

std::optional<std::string> non_empty_trimmed(std::string_view bytes) {
    std::string text(trim_white_space(utf8_lossy(bytes)));
    if (text.empty()) return std::nullopt;
    return text;
}

// Another client may give its windows any class; when the captured app's pid is
// known, only an owner with that same pid is the app.
bool owned_by(const std::optional<SelectionOwner>& owner, const CaptureResult& captured) {
    if (!owner) return false;
    if (captured.pid != 0) return owner->pid == captured.pid;
    return !owner->app_name.empty() && owner->app_name == captured.app_name;
}

// A terminal is told by what it is, not by its name: Control+C sent to one whose
// class no list knows would interrupt the user's job.
bool is_terminal(Desktop& d, const CaptureResult& captured, const AppChords& chords, const ElementRef& focused) {
    if (chords.terminal) return true;
    if (captured.pid != 0 && d.workspace.runs_terminal(captured.pid)) return true;
    return focused && attribute_as<std::string>(*focused, ax::kSubrole) == std::string(ax::kSubroleTerminal);
}

using Done = std::function<void(std::optional<std::string>)>;

// The summon key is still down when the capture starts; a copy chord sent
// before its release would reach us instead of the application. Checked
// every 5 ms for up to 500 ms, on timers.
constexpr int kReleaseChecks = 100;
// How long a toolkit takes to give the focused state back once the grab ends.
constexpr auto kFocusReturn = 50ms;

void after_keys_released(Desktop& d, int checks_left, std::function<void()> then) {
    if (checks_left <= 0 || !d.keyboard.keys_held()) return then();
    d.clock.after(5ms, [&d, checks_left, then = std::move(then)]() mutable {
        after_keys_released(d, checks_left - 1, std::move(then));
    });
}

struct CopyJob {
    KeyChord copy;
    std::optional<SelectionOwner> owner_before;
    ClipboardContents saved;
    std::string old_text;
    Done done;
};

void read_copied(Desktop& d, const std::shared_ptr<CopyJob>& job) {
    d.clipboard.read_text(Which::Clipboard, [&d, job](Result<std::string> copied) {
        std::optional<std::string> text = copied ? non_empty_trimmed(*copied) : std::nullopt;
        // Untouched when the copy changed nothing: the owner keeps serving it.
        const auto owner_now = d.clipboard.owner(Which::Clipboard);
        const auto& before = job->owner_before;
        const bool changed = !copied || text.value_or("") != job->old_text || !owner_now || !before ||
                             owner_now->pid != before->pid || owner_now->app_name != before->app_name;
        if (changed) (void)d.clipboard.restore(Which::Clipboard, job->saved);
        if (text && *text == job->old_text && !job->saved.targets.empty()) text.reset();
        job->done(std::move(text));
    });
}

void send_copy(Desktop& d, const std::shared_ptr<CopyJob>& job) {
    if (!d.keyboard.post_chord(job->copy)) return job->done(std::nullopt);
    d.clock.after(100ms, [&d, job] { read_copied(d, job); });
}

// Copies the selection of a non-editable view with the application's copy
// chord, then gives the clipboard back every format it held.
void copy_selection(Desktop& d, const std::optional<KeyChord>& copy, Done done) {
    if (!copy) return done(std::nullopt);
    auto job = std::make_shared<CopyJob>(CopyJob{*copy, d.clipboard.owner(Which::Clipboard), {}, {}, std::move(done)});
    d.clipboard.save(Which::Clipboard, [&d, job](ClipboardContents saved) {
        job->old_text = std::string(trim_white_space(utf8_lossy(text_of(saved))));
        job->saved = std::move(saved);
        after_keys_released(d, kReleaseChecks, [&d, job] { send_copy(d, job); });
    });
}

}  // namespace

bool is_editable_text_element(Element& element) {
    auto role = attribute_as<std::string>(element, ax::kRole);
    if (!role || !contains(kEditableRoles, *role)) return false;
    if (attribute_as<bool>(element, ax::kEditable) == true) return true;
    if (element.is_attribute_settable(ax::kValue) == true) return true;
    if (element.attribute(ax::kSelectedTextRange)) return true;
    return element.attribute(ax::kInsertionPointLineNumber).has_value();
}

namespace {

// `again`: the window the first attempt chose, whose focus was not found then
// and is looked for once more after the keys' release (see below).
void capture_attempt(Desktop& d, std::function<void(CaptureResult)> done, const Json& user_chords,
                     std::optional<ChosenWindow> again) {
    const bool may_wait = !again;
    CaptureResult result;
    std::optional<Rect> anchor;
    bool selection_read = false;
    // Each AT-SPI read is a round trip to the other application: the
    // application and its focused element are fetched once per capture and
    // serve both the selection and the input test.
    ElementRef app;
    bool app_fetched = false;
    auto focused_element = [&, focused = ElementRef(), fetched = false]() mutable -> const ElementRef& {
        if (!fetched) {
            if (!app_fetched) app = d.accessibility.application(result.pid);
            ElementRef root = app ? app : d.accessibility.system_wide();
            focused = root ? focused_element_of(*root) : nullptr;
            if (focused) focused = std::make_shared<CaptureSnapshot>(std::move(focused));
            fetched = true;
        }
        return focused;
    };

    if (auto chosen = again ? std::move(again) : choose_window(d)) {
        result.pid = chosen->pid;
        result.app_name = chosen->name;
        result.window_id = chosen->id;
        app = d.accessibility.application(result.pid);
        app_fetched = true;
        if (may_wait) prepare_application(app);
        // The summon key's grab takes the toolkit focus away while it is down
        // (GTK drops the focused state): an application that took its focus
        // before we followed focus changes shows none until the keys are up,
        // and the toolkit has had a moment to take the focus back.
        if (may_wait && app && !focused_element()) {
            after_keys_released(d, kReleaseChecks,
                                [&d, done = std::move(done), user_chords, chosen = *chosen]() mutable {
                                    d.clock.after(kFocusReturn, [&d, done = std::move(done), user_chords,
                                                                 chosen = std::move(chosen)]() mutable {
                                        capture_attempt(d, std::move(done), user_chords, std::move(chosen));
                                    });
                                });
            return;
        }
        if (result.app_name != "unknown") {
            anchor = read_anchor(d, focused_element(), chosen->bounds);
            selection_read = true;
        }
    }

    if (!anchor) {
        if (auto mouse = d.pointer.location())
            anchor = Rect{mouse->x > kPointerShift ? mouse->x - kPointerShift : mouse->x, mouse->y, 0, 0};
    }
    result.anchor = anchor;

    if (is_password_field(focused_element())) {
        result.is_input_focused = true;
        result.is_password_field = true;
        return done(std::move(result));
    }
    if (focus_is_in_input(focused_element())) {
        result.is_input_focused = true;
        if (selection_read) result.selected_text = selected_text_of(focused_element());
        return done(std::move(result));
    }
    const std::optional<SelectionOwner> primary_owner = d.clipboard.owner(Which::Primary);
    const bool primary_is_theirs = owned_by(primary_owner, result) && !primary_owner->clicked_since_taken;
    const AppChords chords = chords_for(result.app_name, user_chords);
    std::optional<KeyChord> copy = chords.copy;
    if (copy && is_terminal(d, result, chords, focused_element())) copy.reset();
    auto finish = [result = std::move(result), done = std::move(done)](std::optional<std::string> text) mutable {
        result.selected_text = std::move(text);
        done(std::move(result));
    };
    if (primary_is_theirs) {
        d.clipboard.read_text(Which::Primary, [finish = std::move(finish)](Result<std::string> text) mutable {
            finish(text ? non_empty_trimmed(*text) : std::nullopt);
        });
        return;
    }
    copy_selection(d, copy, std::move(finish));
}

}  // namespace

void capture(Desktop& d, std::function<void(CaptureResult)> done, const Json& user_chords) {
    capture_attempt(d, std::move(done), user_chords, std::nullopt);
}

}  // namespace orvik::platform
