// AT-SPI roles named the way the capture code asks for them (the AX names).
// Toolkits disagree on roles (a GtkEntry is "text", a web textarea "entry"),
// so editable text is recognised from the EDITABLE state and the Text
// interface, and the role only refines it.
#pragma once

#include <atspi/atspi.h>

#include <string_view>

namespace orvik::platform::linux_atspi {

struct RoleFacts {
    AtspiRole role = ATSPI_ROLE_INVALID;
    bool editable = false;    // ATSPI_STATE_EDITABLE
    bool multi_line = false;  // ATSPI_STATE_MULTI_LINE
    bool has_text = false;    // implements org.a11y.atspi.Text
};

std::string_view ax_role_for(const RoleFacts& f);

}  // namespace orvik::platform::linux_atspi
