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
        if (!has_state(s, ATSPI_STATE_DEFUNCT)) return element(std::move(node), s);
    }
    if (app.app()->silent()) return nullptr;
    auto found = walk_for_focus(app);
    if (!found) return nullptr;
    tracker_->remember(bus, GRef<AtspiAccessible>::share(found->node.get()));
    return element(std::move(found->node), found->states);
}

// Depth-first through the showing objects of the application's active
// windows, keeping the deepest focused one: a Collection match on the
// focused state does not reach into web content, a walk does.
std::optional<AtspiAccessibility::Found> AtspiAccessibility::walk_for_focus(const AtspiNode& app) {
    struct Item {
        AtspiNode node;
        int depth;
    };
    std::vector<Item> stack;
    std::vector<Item> inactive;
    auto windows = app.child_count();
    for (int i = 0; windows && i < std::min(*windows, kWindowLimit); ++i) {
        auto w = app.child(i);
        if (!w) continue;
        (has_state(w->states(), ATSPI_STATE_ACTIVE) ? stack : inactive).push_back({std::move(*w), 1});
    }
    if (stack.empty()) stack = std::move(inactive);

    std::optional<Found> best;
    int best_depth = -1;
    int budget = kWalkBudget;
    while (!stack.empty() && budget-- > 0) {
        Item item = std::move(stack.back());
        stack.pop_back();
        const StateBits s = item.node.states();
        if (has_state(s, ATSPI_STATE_DEFUNCT)) continue;
        if (has_state(s, ATSPI_STATE_FOCUSED) && item.depth > best_depth) {
            best = Found{item.node, s};
            best_depth = item.depth;
        }
        if (item.depth >= kWalkMaxDepth || !has_state(s, ATSPI_STATE_SHOWING)) continue;
        auto count = item.node.child_count();
        if (!count) continue;
        for (int i = std::min(*count, kWalkChildLimit) - 1; i >= 0; --i) {
            if (auto c = item.node.child(i)) stack.push_back({std::move(*c), item.depth + 1});
        }
    }
    return best;
}

}  // namespace orvik::platform::linux_atspi
