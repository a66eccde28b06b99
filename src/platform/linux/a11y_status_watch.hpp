// org.a11y.Status as the launcher last announced it. The launcher signals every
// change of IsEnabled, so the check on each summon reads a cached value instead
// of making two blocking calls on the main loop.
#pragma once

#include <gio/gio.h>

#include <optional>

#include "base/gobject_ref.hpp"

namespace orvik::platform::linux_atspi {

class A11yStatusWatch {
public:
    // Starts following the launcher; nothing is known until it has answered.
    A11yStatusWatch();
    ~A11yStatusWatch();
    A11yStatusWatch(const A11yStatusWatch&) = delete;
    A11yStatusWatch& operator=(const A11yStatusWatch&) = delete;

    // IsEnabled while a launcher owns the bus name; nullopt when that is not
    // known (not followed yet, or no launcher running).
    std::optional<bool> enabled() const;

private:
    GRef<GCancellable> cancel_;
    GRef<GDBusProxy> proxy_;
};

}  // namespace orvik::platform::linux_atspi
