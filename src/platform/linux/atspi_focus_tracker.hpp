// Remembers, per application, the last object that reported gaining the
// focus (object:state-changed:focused), or that a walk found focused when no
// event had told. Losses are not recorded: an application keeps its focused
// object while another one is in front, and the summon key's grab takes the
// toolkit focus away for as long as J is down.
#pragma once

#include <atspi/atspi.h>

#include <cstdint>
#include <map>
#include <string>

#include "base/gobject_ref.hpp"
#include "platform/linux/atspi_event_subscription.hpp"

namespace orvik::platform::linux_atspi {

class AtspiFocusTracker {
public:
    // Events arrive through the default GLib main context; AT-SPI must be
    // initialised.
    AtspiFocusTracker();

    bool listening() const { return focus_events_.listening(); }
    // The last object of the application at `bus_name` that gained the focus.
    GRef<AtspiAccessible> last_focused(const std::string& bus_name) const;
    // A focused object found without an event; a later focus event wins.
    void remember(const std::string& bus_name, GRef<AtspiAccessible> focused);
    // The application left the bus.
    void forget(const std::string& bus_name);
    std::uint64_t events_seen() const { return events_; }

private:
    void on_event(const AtspiEvent& event);

    std::map<std::string, GRef<AtspiAccessible>> by_app_;
    std::uint64_t events_ = 0;
    // Last: it stops before what it feeds goes.
    AtspiEventSubscription focus_events_;
};

// The bus name of the application an object lives in ("" when unknown).
std::string bus_name_of(AtspiAccessible* a);

}  // namespace orvik::platform::linux_atspi
