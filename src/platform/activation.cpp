/*
 * restore_focus succeeds without any activation when no usable name was recorded; otherwise the
 * desktop's activator gets the name.
 */
#include "platform/activation.hpp"

namespace orvik::platform {

Status activate_application(Desktop& desktop, std::string_view name) { return desktop.activator.activate(name); }

Status restore_focus(Desktop& desktop, const std::optional<std::string>& name) {
    if (!name || name->empty() || *name == "unknown") return {};
    return activate_application(desktop, *name);
}

}  // namespace orvik::platform
