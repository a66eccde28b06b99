#include "platform/linux/atspi_focus_tracker.hpp"

#include "base/stderr_line.hpp"

namespace orvik::platform::linux_atspi {

namespace {
constexpr const char* kFocusEvent = "object:state-changed:focused";
}

std::string bus_name_of(AtspiAccessible* a) {
    if (!a) return {};
    AtspiApplication* app = ATSPI_OBJECT(a)->app;
    return app && app->bus_name ? std::string(app->bus_name) : std::string();
}

AtspiFocusTracker::AtspiFocusTracker() {
    listener_ = atspi_event_listener_new(&AtspiFocusTracker::on_event, this, nullptr);
    GError* e = nullptr;
    if (!atspi_event_listener_register(listener_, kFocusEvent, &e)) {
        stderr_line("Failed to listen for focus changes: ", e ? e->message : "unknown error");
        g_clear_error(&e);
        g_object_unref(listener_);
        listener_ = nullptr;
    }
}

AtspiFocusTracker::~AtspiFocusTracker() {
    if (!listener_) return;
    atspi_event_listener_deregister(listener_, kFocusEvent, nullptr);
    g_object_unref(listener_);
}

void AtspiFocusTracker::on_event(AtspiEvent* event, void* self) {
    auto* t = static_cast<AtspiFocusTracker*>(self);
    ++t->events_;
    if (event->detail1 == 1 && event->source) {
        std::string bus = bus_name_of(event->source);
        if (!bus.empty()) t->by_app_[bus] = GRef<AtspiAccessible>::share(event->source);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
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
