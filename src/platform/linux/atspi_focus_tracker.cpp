/*
 * Focus events from one subscription fill a map keyed by bus name. remember and forget let a
 * caller fill in or drop an entry, and last_focused reads it back, answering an empty reference
 * for an application it has no entry for.
 */
#include "platform/linux/atspi_focus_tracker.hpp"

namespace orvik::platform::linux_atspi {

namespace {
constexpr const char* kFocusEvent = "object:state-changed:focused";
}

std::string bus_name_of(AtspiAccessible* a) {
    if (!a) return {};
    AtspiApplication* app = ATSPI_OBJECT(a)->app;
    return app && app->bus_name ? std::string(app->bus_name) : std::string();
}

AtspiFocusTracker::AtspiFocusTracker()
    : focus_events_(kFocusEvent, "focus changes", [this](const AtspiEvent& e) { on_event(e); }) {}

void AtspiFocusTracker::on_event(const AtspiEvent& event) {
    ++events_;
    // detail1 of 1 marks the state being set, so only gains are stored; an object whose
    // application has no known bus name is dropped.
    if (event.detail1 == 1 && event.source) {
        std::string bus = bus_name_of(event.source);
        if (!bus.empty()) by_app_[bus] = GRef<AtspiAccessible>::share(event.source);
    }
}

void AtspiFocusTracker::remember(const std::string& bus_name, GRef<AtspiAccessible> focused) {
    by_app_[bus_name] = std::move(focused);
}

void AtspiFocusTracker::forget(const std::string& bus_name) { by_app_.erase(bus_name); }

GRef<AtspiAccessible> AtspiFocusTracker::last_focused(const std::string& bus_name) const {
    auto it = by_app_.find(bus_name);
    return it == by_app_.end() ? GRef<AtspiAccessible>() : it->second;
}

}  // namespace orvik::platform::linux_atspi
