// Giving the keyboard focus back to an application by its name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/desktop.hpp"

namespace orvik::platform {

Status activate_application(Desktop& desktop, std::string_view name);

// Does nothing for an absent, empty or "unknown" name (no application was
// recorded at the last summon).
Status restore_focus(Desktop& desktop, const std::optional<std::string>& name);

}  // namespace orvik::platform
