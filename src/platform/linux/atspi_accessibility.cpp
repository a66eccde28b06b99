#include "platform/linux/atspi_accessibility.hpp"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/linux/a11y_bus.hpp"
#include "platform/linux/atspi_element.hpp"
#include "platform/linux/atspi_embedded.hpp"

namespace orvik::platform::linux_atspi {
namespace {

// Bounds of the fallback walk: a web page can hold thousands of objects.
constexpr int kWalkBudget = 1500;
constexpr int kWalkMaxDepth = 64;
constexpr int kWalkChildLimit = 128;
constexpr int kWindowLimit = 32;

// A window's frame or pane: it holds the focused object rather than being it.
bool is_pane(const AtspiNode& node) {
    switch (node.role().value_or(ATSPI_ROLE_INVALID)) {
        case ATSPI_ROLE_FRAME:
        case ATSPI_ROLE_WINDOW:
        case ATSPI_ROLE_DIALOG:
        case ATSPI_ROLE_ROOT_PANE:
        case ATSPI_ROLE_LAYERED_PANE:
        case ATSPI_ROLE_SPLIT_PANE:
        case ATSPI_ROLE_SCROLL_PANE:
        case ATSPI_ROLE_INTERNAL_FRAME:
        case ATSPI_ROLE_VIEWPORT:
        case ATSPI_ROLE_PANEL:
        case ATSPI_ROLE_FILLER: return !node.has_text();
        default: return false;
    }
}

}  // namespace

AtspiAccessibility::AtspiAccessibility(std::function<std::optional<std::int32_t>()> frontmost_pid)
    : frontmost_pid_(std::move(frontmost_pid)) {}

bool AtspiAccessibility::start() {
    if (started_) return true;
    if (failed_) return false;
    // atspi_init cannot be retried: only try once the bus is there.
    if (!a11y_bus_address()) return false;
    if (atspi_init() > 1) {
        failed_ = true;
        return false;
    }
    atspi_set_timeout(int(kCallTimeout.count()), -1);
    tracker_ = std::make_unique<AtspiFocusTracker>();
    role_changes_ = std::make_unique<AtspiRoleChanges>();
    started_ = true;
    return true;
}

AppLinkRef AtspiAccessibility::link_for(const std::string& bus_name) {
    AppLinkRef& l = links_[bus_name];
    if (!l) {
        l = std::make_shared<AppLink>();
        l->bus_name = bus_name;
    }
    return l;
}

// The application found for `pid` before, while libatspi still has it on
// the bus (it drops it when the bus says its name went away).
std::optional<AtspiNode> AtspiAccessibility::known_application(std::int32_t pid) {
    auto it = root_by_pid_.find(pid);
    if (it == root_by_pid_.end()) return std::nullopt;
    AtspiApplication* a = ATSPI_OBJECT(it->second.get())->app;
    if (a && a->bus && a->bus_name) return AtspiNode(it->second, link_for(a->bus_name));
    // Gone: its bus name is known from the entries made when it was found.
    for (auto b = pid_by_bus_.begin(); b != pid_by_bus_.end();) {
        if (b->second != pid) {
            ++b;
            continue;
        }
        links_.erase(b->first);
        tracker_->forget(b->first);
        b = pid_by_bus_.erase(b);
    }
    root_by_pid_.erase(it);
    return std::nullopt;
}

std::optional<AtspiNode> AtspiAccessibility::find_application(std::int32_t pid) {
    if (auto known = known_application(pid)) return known;
    GRef<AtspiAccessible> desktop = GRef<AtspiAccessible>::adopt(atspi_get_desktop(0));
    if (!desktop) return std::nullopt;
    AtspiNode root(desktop, registry_link_);
    auto count = root.child_count();
    for (int i = 0; count && i < *count; ++i) {
        auto app = root.child(i);
        if (!app) continue;
        std::string bus = bus_name_of(app->get());
        if (bus.empty()) continue;
        auto known = pid_by_bus_.find(bus);
        if (known == pid_by_bus_.end()) {
            AppLinkRef link = link_for(bus);
            auto p = atspi_call(*link, std::optional<std::int32_t>(), [&]() -> std::optional<std::int32_t> {
                GErrorPtr e;
                guint v = atspi_accessible_get_process_id(app->get(), e.out());
                if (e) return std::nullopt;
                return std::int32_t(v);
            });
            if (!p) continue;
            known = pid_by_bus_.emplace(bus, *p).first;
        }
        if (known->second == pid) {
            root_by_pid_[pid] = GRef<AtspiAccessible>::share(app->get());
            return AtspiNode(GRef<AtspiAccessible>::share(app->get()), link_for(bus));
        }
    }
    return std::nullopt;
}

ElementRef AtspiAccessibility::application(std::int32_t pid) {
    if (pid <= 0 || pid == std::int32_t(getpid()) || !start()) return nullptr;
    auto app = find_application(pid);
    if (!app) return nullptr;
    return std::make_shared<AtspiElement>([this, app = std::move(*app)] { return focused_in(app); });
}

ElementRef AtspiAccessibility::system_wide() {
    if (!start()) return nullptr;
    return std::make_shared<AtspiElement>([this]() -> ElementRef {
        auto pid = frontmost_pid_ ? frontmost_pid_() : std::nullopt;
        if (!pid) return nullptr;
        ElementRef app = application(*pid);
        if (!app) return nullptr;
        auto f = app->attribute(ax::kFocusedUIElement);
        if (!f) return nullptr;
        auto* e = std::get_if<ElementRef>(&*f);
        return e ? *e : nullptr;
    });
}

// The object the focus events named, checked with one read of its states
// (which the element keeps for the capture); a walk when there is none or it
// is gone. Inside a document, the object in it that holds the caret.
ElementRef AtspiAccessibility::focused_in(const AtspiNode& app) {
    const std::string& bus = app.app()->bus_name;
    auto element = [](AtspiNode node, StateBits s) {
        CaretHolder holder = caret_holder(std::move(node), s);
        return std::make_shared<AtspiElement>(std::move(holder.node), holder.states);
    };
    if (GRef<AtspiAccessible> cached = tracker_->last_focused(bus)) {
        AtspiNode node(cached, app.app());
        const StateBits s = node.states();
        if (!has_state(s, ATSPI_STATE_DEFUNCT)) {
            // A window activated again may name its pane as the focus (LibreOffice
            // does) while the object that holds the caret keeps its focused state.
            // Firefox names an empty pane of its window first and the field a
            // moment later: when nothing below the pane has the focus, the
            // field's event may still be on its way, so the window is searched.
            if (is_pane(node) && !app.app()->silent()) {
                std::vector<WalkItem> below;
                below.push_back({node, 1, false});
                if (auto inner = walk_for_focus(std::move(below)); inner && inner->node.get() != node.get())
                    return element(std::move(inner->node), inner->states);
                if (auto found = walk_for_focus(windows_of(app)); found && found->node.get() != node.get()) {
                    tracker_->remember(bus, GRef<AtspiAccessible>::share(found->node.get()));
                    return element(std::move(found->node), found->states);
                }
            }
            return element(std::move(node), s);
        }
    }
    if (app.app()->silent()) return nullptr;
    auto found = walk_for_focus(windows_of(app));
    if (!found) return nullptr;
    tracker_->remember(bus, GRef<AtspiAccessible>::share(found->node.get()));
    return element(std::move(found->node), found->states);
}

// The application's active windows (all of them when none is active), for a walk.
std::vector<AtspiAccessibility::WalkItem> AtspiAccessibility::windows_of(const AtspiNode& app) {
    std::vector<WalkItem> active;
    std::vector<WalkItem> inactive;
    auto windows = app.child_count();
    for (int i = 0; windows && i < std::min(*windows, kWindowLimit); ++i) {
        auto w = app.child(i);
        if (!w) continue;
        (has_state(w->states(), ATSPI_STATE_ACTIVE) ? active : inactive).push_back({std::move(*w), 1, false});
    }
    return active.empty() ? inactive : active;
}

// Depth-first through the showing objects below the given ones (windows or
// panes, at depth 1), keeping the deepest focused one: a Collection match on
// the focused state does not reach into web content, a walk does. Some
// toolkits (GTK 4.8) say SHOWING of their windows only: below a showing
// window, an object that is visible but not showing marks such a toolkit, and
// in its subtree visible counts as showing.
std::optional<AtspiAccessibility::Found> AtspiAccessibility::walk_for_focus(std::vector<WalkItem> stack) {
    std::optional<Found> best;
    int best_depth = -1;
    int budget = kWalkBudget;
    while (!stack.empty() && budget-- > 0) {
        WalkItem item = std::move(stack.back());
        stack.pop_back();
        const StateBits s = item.node.states();
        if (has_state(s, ATSPI_STATE_DEFUNCT)) continue;
        if (has_state(s, ATSPI_STATE_FOCUSED) && item.depth > best_depth) {
            best = Found{item.node, s};
            best_depth = item.depth;
        }
        const bool showing = has_state(s, ATSPI_STATE_SHOWING);
        if (item.depth >= kWalkMaxDepth || !(showing || (item.visible_suffices && has_state(s, ATSPI_STATE_VISIBLE))))
            continue;
        const bool lenient_below = (item.depth == 1 && showing) || (item.visible_suffices && !showing);
        auto count = item.node.child_count();
        if (!count) continue;
        for (int i = std::min(*count, kWalkChildLimit) - 1; i >= 0; --i) {
            if (auto c = item.node.child(i)) stack.push_back({std::move(*c), item.depth + 1, lenient_below});
        }
    }
    return best;
}

}  // namespace orvik::platform::linux_atspi
