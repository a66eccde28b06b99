// One kind of AT-SPI event delivered to a callback for as long as the
// subscription lives: registered when made, deregistered when dropped.
#pragma once

#include <atspi/atspi.h>

#include <functional>
#include <string>

#include "base/gobject_ref.hpp"

namespace orvik::platform::linux_atspi {

class AtspiEventSubscription {
public:
    using OnEvent = std::function<void(const AtspiEvent& event)>;

    // Events arrive through the default GLib main context; AT-SPI must be
    // initialised. A failure to register is told on standard error as
    // "Failed to listen for <what>" and leaves the subscription not listening.
    AtspiEventSubscription(std::string event_type, const char* what, OnEvent on_event);
    ~AtspiEventSubscription();
    // libatspi holds the subscription's address.
    AtspiEventSubscription(const AtspiEventSubscription&) = delete;
    AtspiEventSubscription& operator=(const AtspiEventSubscription&) = delete;

    bool listening() const { return static_cast<bool>(listener_); }

private:
    static void deliver(AtspiEvent* event, void* self);

    std::string event_type_;
    OnEvent on_event_;
    GRef<AtspiEventListener> listener_;
};

}  // namespace orvik::platform::linux_atspi
