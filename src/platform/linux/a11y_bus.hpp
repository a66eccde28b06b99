// The session's accessibility bus launcher (org.a11y.Bus): whether the bus
// can be reached and whether toolkit accessibility is switched on.
#pragma once

#include <string>

#include "base/result.hpp"

namespace orvik::platform::linux_atspi {

// The address of the accessibility bus; fails when no launcher answers.
Result<std::string> a11y_bus_address();

// org.a11y.Status IsEnabled: toolkits and browsers build their trees for
// assistive technology only when it is true.
Result<bool> a11y_enabled();
Status set_a11y_enabled(bool enabled);

}  // namespace orvik::platform::linux_atspi
