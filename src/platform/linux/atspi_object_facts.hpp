// What stays true of an accessible object between captures, kept on the
// object itself (it goes when libatspi lets go of the object, and with it
// when the application leaves the bus): its role until the application says
// the role changed, and which interfaces it implements, fixed for its life.
// States are not kept: they change all the time and are read fresh.
#pragma once

#include <atspi/atspi.h>

#include <optional>

#include "base/gobject_ref.hpp"
#include "platform/linux/atspi_event_subscription.hpp"

namespace orvik::platform::linux_atspi {

struct ObjectFacts {
    std::optional<AtspiRole> role;
    std::optional<bool> has_text;           // org.a11y.atspi.Text
    std::optional<bool> has_editable_text;  // org.a11y.atspi.EditableText
};

ObjectFacts& facts_of(AtspiAccessible* a);

// Forgets cached roles when an application reports a role change
// (object:property-change:accessible-role). Events arrive through the default
// GLib main context; AT-SPI must be initialised.
class AtspiRoleChanges {
public:
    AtspiRoleChanges();

    bool listening() const { return events_.listening(); }

private:
    AtspiEventSubscription events_;
};

}  // namespace orvik::platform::linux_atspi
