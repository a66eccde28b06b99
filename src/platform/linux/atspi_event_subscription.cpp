/*
 * Registers one libatspi listener per subscription and passes the subscription itself as the
 * listener's user data, so deliver can route each event to the stored callback. The listener is
 * kept only when registration succeeds, and the destructor deregisters only in that case.
 */
#include "platform/linux/atspi_event_subscription.hpp"

#include "base/stderr_line.hpp"

namespace orvik::platform::linux_atspi {
namespace {

void free_event(AtspiEvent* event) { g_boxed_free(ATSPI_TYPE_EVENT, event); }

}  // namespace

AtspiEventSubscription::AtspiEventSubscription(std::string event_type, const char* what, OnEvent on_event)
    : event_type_(std::move(event_type)), on_event_(std::move(on_event)) {
    auto listener =
        GRef<AtspiEventListener>::adopt(atspi_event_listener_new(&AtspiEventSubscription::deliver, this, nullptr));
    GErrorPtr e;
    // On failure listener_ stays empty, so listening() answers false and the destructor makes no
    // deregister call.
    if (!atspi_event_listener_register(listener.get(), event_type_.c_str(), e.out())) {
        stderr_line(std::string("Failed to listen for ") + what + ": ", e ? e->message : "unknown error");
        return;
    }
    listener_ = std::move(listener);
}

AtspiEventSubscription::~AtspiEventSubscription() {
    if (listener_) atspi_event_listener_deregister(listener_.get(), event_type_.c_str(), nullptr);
}

void AtspiEventSubscription::deliver(AtspiEvent* event, void* self) {
    // Each event is handed over to the listener's callback to free.
    Handle<AtspiEvent, free_event> owned(event);
    static_cast<AtspiEventSubscription*>(self)->on_event_(*owned.get());
}

}  // namespace orvik::platform::linux_atspi
