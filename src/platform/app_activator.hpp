// Brings an application to the front by its name, or one of its windows by
// id. The name is data: it is matched, or passed as an argument, never
// spliced into a script.
#pragma once

#include <string_view>

#include "base/result.hpp"

namespace orvik::platform {

class AppActivator {
public:
    virtual ~AppActivator() = default;
    // Error texts: "Failed to execute osascript: " + system error when the
    // activator cannot run, or "Failed to activate app " + name + ": " + detail.
    virtual Status activate(std::string_view name) = 0;
    // Asks for that very window (decimal id, as the capture names it) to be
    // activated; `name` is its application's, for the error text.
    virtual Status activate_window(std::string_view window_id, std::string_view name) = 0;
};

}  // namespace orvik::platform
